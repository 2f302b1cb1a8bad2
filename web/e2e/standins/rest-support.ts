// The REST stand-in's support desk: inquiries, comments and photos of two accounts, a user and a
// super administrator, told apart by the bearer token (the administrator's token is
// `SUPPORT_ADMIN_TOKEN`, every other bearer is the user). Each sees and changes only what the real
// service lets it: the user its own inquiries, the administrator all of them. Photos go to a
// storage under "/__storage/support/" by PUT to the signed address that "upload-url" hands out, and are
// served back from there.
//   GET  /__control/support → {inquiries, photos: [{path, contentType, size}]}
//   POST /__control/support {user?: {email, nickname}, adminToken?}
import { randomBytes } from 'node:crypto';
import type { IncomingMessage, ServerResponse } from 'node:http';
import { corsHeaders, jsonObjectOf as parsed } from './http-helpers';
import type { AccountAnswer } from './rest-account';

export const SUPPORT_ADMIN_TOKEN = 'support-admin-token';
const CATEGORIES = ['usage', 'bug', 'account', 'billing', 'feature', 'etc'];
// Its own folder: the materials' storage answers under /__storage/materials/.
const STORAGE = '/__storage/support/';
const MAX_PHOTO_BYTES = 12 * 1024 * 1024;

interface Person {
  email: string;
  nickname: string;
}
interface Comment {
  id: string;
  body: string;
  is_admin_reply: boolean;
  author: Person;
  created_at: string;
  imagePaths: string[];
}
interface Inquiry {
  id: string;
  category: string;
  status: 'open' | 'answered' | 'closed';
  user_unread: boolean;
  title: string;
  body: string;
  created_at: string;
  updated_at: string;
  author: Person;
  imagePaths: string[];
  comments: Comment[];
}
interface Photo {
  owner: string;
  token: string;
  contentType?: string;
  bytes?: Buffer;
}

export interface StandInSupport {
  answer(method: string, url: string, headers: IncomingMessage['headers'], body: string): AccountAnswer | undefined;
  /** The storage's own requests (raw bytes); false for every other path. */
  serveStorage(req: IncomingMessage, res: ServerResponse): Promise<boolean>;
  control(method: string, body: string): [number, unknown];
  reset(): void;
}

const DEFAULT_USER: Person = { email: 'tester@example.test', nickname: 'Tester' };
const ADMIN: Person = { email: 'support@example.test', nickname: 'Support' };

const isText = (v: unknown, max: number): v is string => typeof v === 'string' && v.trim() !== '' && v.length <= max;
const now = () => new Date().toISOString();
const newId = () => randomBytes(6).toString('hex');

export function createStandInSupport(): StandInSupport {
  let user = { ...DEFAULT_USER };
  let adminToken = SUPPORT_ADMIN_TOKEN;
  let inquiries: Inquiry[] = [];
  let photos = new Map<string, Photo>();

  const who = (headers: IncomingMessage['headers']): { person: Person; admin: boolean } | null => {
    const bearer = /^Bearer (\S+)$/.exec(String(headers.authorization ?? ''))?.[1];
    if (!bearer) return null;
    return bearer === adminToken ? { person: ADMIN, admin: true } : { person: user, admin: false };
  };
  const photoUrl = (host: string, path: string) => `http://${host}${STORAGE}${path}`;
  const images = (host: string, paths: string[]) =>
    paths.map((path) => ({ path, ...(photos.get(path)?.bytes ? { url: photoUrl(host, path) } : {}) }));
  const listed = ({ imagePaths: _i, comments: _c, ...row }: Inquiry) => row;
  // Only photos this account uploaded, each once, and at most five.
  const ownPhotos = (paths: unknown, owner: string): string[] | null => {
    if (paths === undefined) return [];
    if (!Array.isArray(paths) || paths.length > 5 || new Set(paths).size !== paths.length) return null;
    return paths.every((p) => typeof p === 'string' && photos.get(p)?.owner === owner && photos.get(p)?.bytes) ? (paths as string[]) : null;
  };

  return {
    answer(method, url, headers, body) {
      const path = url.split('?', 1)[0];
      if (path !== '/api/support' && !path.startsWith('/api/support/')) return undefined;
      const caller = who(headers);
      if (!caller) return { status: 401, body: { message: 'Unauthorized' } };
      const { person, admin } = caller;
      const host = String(headers.host ?? '127.0.0.1');
      const visible = (q: Inquiry) => admin || q.author.email === person.email;
      const request = parsed(body);

      if (path === '/api/support' && method === 'GET') {
        return { status: 200, body: { data: inquiries.filter(visible).map(listed).reverse() } };
      }
      if (path === '/api/support' && method === 'POST') {
        const imagePaths = ownPhotos(request?.imagePaths, person.email);
        if (!request || !isText(request.title, 200) || !isText(request.body, 20000) || !CATEGORIES.includes(String(request.category)) || !imagePaths) {
          return { status: 400, body: { message: 'invalid inquiry' } };
        }
        const at = now();
        const inquiry: Inquiry = {
          id: newId(), category: String(request.category), status: 'open', user_unread: false, title: request.title, body: request.body,
          created_at: at, updated_at: at, author: { ...person }, imagePaths, comments: [],
        };
        inquiries.push(inquiry);
        return { status: 201, body: { data: { id: inquiry.id } } };
      }
      if (path === '/api/support/unread-count' && method === 'GET') {
        const count = admin ? 0 : inquiries.filter((q) => q.author.email === person.email && q.user_unread).length;
        return { status: 200, body: { data: { count } } };
      }
      if (path === '/api/support/upload-url' && method === 'POST') {
        const filename = request?.filename;
        if (typeof filename !== 'string' || filename === '' || filename.length > 255) return { status: 400, body: { message: 'filename is required' } };
        const safe = filename.replace(/[^A-Za-z0-9._-]/g, '_').slice(-80);
        const stored = `support/${newId()}-${safe}`;
        const token = randomBytes(12).toString('hex');
        photos.set(stored, { owner: person.email, token });
        return { status: 200, body: { data: { signedUrl: `${photoUrl(host, stored)}?token=${token}`, path: stored } } };
      }

      const match = /^\/api\/support\/([^/]+)(?:\/comments(?:\/([^/]+))?)?$/.exec(path);
      const inquiry = match ? inquiries.find((q) => q.id === match[1]) : undefined;
      if (!match || !inquiry || !visible(inquiry)) return { status: 404, body: { message: 'Inquiry not found' } };
      const owner = inquiry.author.email === person.email;
      const isComments = path.endsWith('/comments');

      if (!isComments && match[2] === undefined && !path.includes('/comments/')) {
        if (method === 'GET') {
          // The author reading it has read the newest reply.
          if (owner) inquiry.user_unread = false;
          return {
            status: 200,
            body: {
              data: {
                ...listed(inquiry), images: images(host, inquiry.imagePaths),
                comments: inquiry.comments.map(({ imagePaths, ...c }) => ({ ...c, images: images(host, imagePaths) })),
              },
            },
          };
        }
        if (method === 'PATCH') {
          if (request && 'status' in request) {
            if (!admin) return { status: 403, body: { message: 'Forbidden' } };
            if (!['open', 'answered', 'closed'].includes(String(request.status))) return { status: 400, body: { message: 'invalid status' } };
            inquiry.status = request.status as Inquiry['status'];
          } else {
            if (!owner || inquiry.comments.some((c) => c.is_admin_reply)) return { status: 403, body: { message: 'Forbidden' } };
            if (!request || !isText(request.title, 200) || !isText(request.body, 20000) || !CATEGORIES.includes(String(request.category))) {
              return { status: 400, body: { message: 'invalid inquiry' } };
            }
            Object.assign(inquiry, { title: request.title, body: request.body, category: String(request.category) });
          }
          inquiry.updated_at = now();
          return { status: 200, body: { data: { id: inquiry.id } } };
        }
        if (method === 'DELETE') {
          if (!admin && !owner) return { status: 403, body: { message: 'Forbidden' } };
          inquiries = inquiries.filter((q) => q !== inquiry);
          return { status: 200, body: { data: { id: inquiry.id } } };
        }
      }
      if (isComments && method === 'POST') {
        if (!admin && !owner) return { status: 403, body: { message: 'Forbidden' } };
        const imagePaths = ownPhotos(request?.imagePaths, person.email);
        if (!request || !isText(request.body, 20000) || !imagePaths) return { status: 400, body: { message: 'invalid comment' } };
        const at = now();
        inquiry.comments.push({ id: newId(), body: request.body, is_admin_reply: admin, author: { ...person }, created_at: at, imagePaths });
        inquiry.updated_at = at;
        if (admin) {
          inquiry.status = 'answered';
          inquiry.user_unread = true;
        }
        return { status: 201, body: { data: { id: inquiry.comments.at(-1)!.id } } };
      }
      if (match[2] !== undefined && method === 'DELETE') {
        const comment = inquiry.comments.find((c) => c.id === match[2]);
        if (!comment) return { status: 404, body: { message: 'Comment not found' } };
        if (!admin && comment.author.email !== person.email) return { status: 403, body: { message: 'Forbidden' } };
        inquiry.comments = inquiry.comments.filter((c) => c !== comment);
        return { status: 200, body: { data: { id: comment.id } } };
      }
      return { status: 405, body: { message: `${method} not allowed here` } };
    },

    async serveStorage(req, res) {
      const url = new URL(req.url ?? '/', 'http://storage');
      if (!url.pathname.startsWith(STORAGE)) return false;
      const method = (req.method ?? 'GET').toUpperCase();
      const photo = photos.get(decodeURIComponent(url.pathname.slice(STORAGE.length)));
      if (method === 'OPTIONS') {
        res.writeHead(204, corsHeaders(req));
        res.end();
        return true;
      }
      if (method === 'PUT') {
        if (!photo || photo.bytes || url.searchParams.get('token') !== photo.token) {
          req.resume();
          res.writeHead(403, corsHeaders(req)).end();
          return true;
        }
        const chunks: Buffer[] = [];
        let size = 0;
        for await (const chunk of req as AsyncIterable<Buffer>) {
          size += chunk.length;
          if (size > MAX_PHOTO_BYTES) {
            res.writeHead(413, corsHeaders(req)).end();
            return true;
          }
          chunks.push(chunk);
        }
        photo.bytes = Buffer.concat(chunks);
        photo.contentType = String(req.headers['content-type'] ?? 'application/octet-stream');
        res.writeHead(200, corsHeaders(req)).end();
        return true;
      }
      if (method === 'GET' && photo?.bytes) {
        res.writeHead(200, { 'Content-Type': photo.contentType ?? 'application/octet-stream', 'X-Content-Type-Options': 'nosniff', ...corsHeaders(req) });
        res.end(photo.bytes);
        return true;
      }
      res.writeHead(404, corsHeaders(req)).end();
      return true;
    },

    control(method, body) {
      if (method === 'GET') {
        return [200, {
          inquiries,
          photos: [...photos].filter(([, p]) => p.bytes).map(([path, p]) => ({ path, contentType: p.contentType, size: p.bytes!.length })),
        }];
      }
      const request = parsed(body);
      if (method !== 'POST' || !request) return [400, { message: 'POST {user?, adminToken?}' }];
      const given = request.user as Partial<Person> | undefined;
      if (given && typeof given.email === 'string') user = { email: given.email, nickname: typeof given.nickname === 'string' ? given.nickname : '' };
      if (typeof request.adminToken === 'string' && request.adminToken) adminToken = request.adminToken;
      return [204, undefined];
    },

    reset() {
      user = { ...DEFAULT_USER };
      adminToken = SUPPORT_ADMIN_TOKEN;
      inquiries = [];
      photos = new Map();
    },
  };
}
