// The REST stand-in's reference materials: a storage URL per upload that keeps the file's bytes
// and name (an empty file, a bearer token or another content type is refused), a conversion
// that checks the stored size and then walks the record through "converting" and "extracting"
// on a clock to "ready", with a glossary made of the file's text lines, or to a scripted
// "error"; the glossary save and the delete. The records live in the account's `materials`.
//   POST /__control/materials  {stageMs?, failNext?: message}
import type { AccountAnswer, StandInAccount, StandInMaterial } from './rest-account';

export interface StoredUpload {
  filename: string;
  bytes: Buffer;
}

export interface StandInMaterials {
  answer(request: { method: string; url: string; headers: Record<string, string | string[] | undefined>; body: string; bytes?: Buffer }): AccountAnswer | undefined;
  control(method: string, body: string): [number, unknown];
  /** The next conversion ends in "error" with this message. */
  failNext(message: string): void;
  /** How long each of "converting" and "extracting" lasts. */
  setStageMs(ms: number): void;
  upload(id: number | string): StoredUpload | undefined;
  reset(): void;
}

const DEFAULT_STAGE_MS = 1000;
const MAX_TERMS = 200;
const STORAGE_PATH = /^\/__storage\/materials\/([^/?]+)$/;
const MATERIAL_PATH = /^\/api\/materials\/([^/]+)(\/glossary)?$/;

/** The distinct text lines of a file, as its extracted terms. */
export function termsOfText(bytes: Buffer): string[] {
  const terms = new Set<string>();
  for (const line of bytes.toString('utf8').split(/\r?\n/)) {
    const term = line.trim();
    if (term === '' || term.length > 100 || /[\u0000-\u001f\u007f\ufffd]/.test(term)) continue;
    terms.add(term);
    if (terms.size === MAX_TERMS) break;
  }
  return [...terms];
}

function parsed(body: string): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(body);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

interface Processing {
  since: number;
  failure?: string;
}

export function createStandInMaterials(account: StandInAccount, baseUrl: () => string, now: () => number = Date.now): StandInMaterials {
  let uploads = new Map<string, StoredUpload>();
  let processing = new Map<string, Processing>();
  let stageMs = DEFAULT_STAGE_MS;
  let failNext: string | undefined;
  const bad = (message: string, status = 400): AccountAnswer => ({ status, body: { message } });
  const materials = () => account.get().materials;
  const save = (list: StandInMaterial[]) => account.set({ materials: list });
  const find = (id: unknown) => materials().find((m) => String(m.id) === String(id));

  /** Moves every record in processing to the stage its clock has reached. */
  function advance(): StandInMaterial[] {
    const list = materials();
    for (const record of list) {
      const job = processing.get(String(record.id));
      if (!job) continue;
      const elapsed = now() - job.since;
      if (elapsed < stageMs) record.status = 'converting';
      else if (elapsed < 2 * stageMs) record.status = 'extracting';
      else {
        processing.delete(String(record.id));
        if (job.failure !== undefined) {
          record.status = 'error';
          record.error_message = job.failure;
        } else {
          record.status = 'ready';
          record.glossary = termsOfText(uploads.get(String(record.id))?.bytes ?? Buffer.alloc(0));
        }
      }
    }
    save(list);
    return list;
  }

  function decodedId(raw: string): string | undefined {
    try {
      return decodeURIComponent(raw);
    } catch {
      return undefined;
    }
  }

  function answer({ method, url, headers, body, bytes }: Parameters<StandInMaterials['answer']>[0]): AccountAnswer | undefined {
    const path = url.split('?', 1)[0];
    if (method === 'GET' && path === '/api/materials') return { status: 200, body: { data: advance() } };
    if (method === 'POST' && path === '/api/materials/upload-url') {
      const filename = parsed(body)?.filename;
      if (typeof filename !== 'string' || filename === '') return bad('filename is required');
      const list = materials();
      const id = list.reduce((n, m) => Math.max(n, typeof m.id === 'number' ? m.id : 0), 0) + 1;
      save([{ id, filename, status: 'uploading', error_message: null, glossary: null }, ...list]);
      return { status: 200, body: { upload_url: `${baseUrl()}/__storage/materials/${id}`, storage_path: `materials/${id}/${filename}`, material_id: id } };
    }
    const storage = STORAGE_PATH.exec(path);
    if (storage && method === 'PUT') {
      const id = decodedId(storage[1]);
      const record = find(id);
      if (!record || id === undefined) return bad('no such upload', 404);
      if (headers.authorization !== undefined) return bad('storage takes no authorization header');
      if (headers['content-type'] !== 'application/octet-stream') return bad('content type must be application/octet-stream');
      if (!bytes || bytes.length === 0) return bad('empty file');
      uploads.set(id, { filename: String(record.filename), bytes });
      return { status: 200, body: undefined };
    }
    if (method === 'POST' && path === '/api/materials/convert') {
      const request = parsed(body);
      const record = find(request?.material_id);
      if (!record || request?.material_id === undefined) return bad('no such material', 404);
      const id = String(record.id);
      const stored = uploads.get(id);
      if (!stored) return bad('nothing was uploaded for this material');
      if (request.storage_path !== `materials/${id}/${record.filename}` || request.filename !== record.filename) return bad('storage_path and filename do not match the upload');
      if (request.file_size !== stored.bytes.length) return bad(`file_size ${String(request.file_size)} is not the stored ${stored.bytes.length} bytes`);
      processing.set(id, { since: now(), failure: failNext });
      failNext = undefined;
      advance();
      return { status: 200, body: { status: 'success' } };
    }
    const item = MATERIAL_PATH.exec(path);
    if (!item) return undefined;
    const id = decodedId(item[1]);
    const record = id === undefined ? undefined : find(id);
    if (item[2] && method === 'PATCH') {
      const glossary = parsed(body)?.glossary;
      if (!Array.isArray(glossary) || !glossary.every((t) => typeof t === 'string')) return bad('glossary must be a list of strings');
      if (!record) return bad('no such material', 404);
      save(materials().map((m) => (String(m.id) === id ? { ...m, glossary } : m)));
      return { status: 200, body: { status: 'success' } };
    }
    if (!item[2] && method === 'DELETE') {
      if (!record) return bad('no such material', 404);
      save(materials().filter((m) => String(m.id) !== id));
      uploads.delete(String(id));
      processing.delete(String(id));
      return { status: 200, body: { status: 'success' } };
    }
    return undefined;
  }

  return {
    answer,
    control(method, body) {
      if (method !== 'POST') return [405, { message: 'POST only' }];
      const request = parsed(body);
      if (!request) return [400, { message: 'a JSON object is required' }];
      if (request.stageMs !== undefined) {
        if (typeof request.stageMs !== 'number' || !(request.stageMs >= 0)) return [400, { message: 'stageMs must be a number' }];
        stageMs = request.stageMs;
      }
      if (request.failNext !== undefined) {
        if (typeof request.failNext !== 'string') return [400, { message: 'failNext must be a message' }];
        failNext = request.failNext;
      }
      return [204, undefined];
    },
    failNext: (message) => void (failNext = message),
    setStageMs: (ms) => void (stageMs = ms),
    upload: (id) => uploads.get(String(id)),
    reset() {
      uploads = new Map();
      processing = new Map();
      stageMs = DEFAULT_STAGE_MS;
      failNext = undefined;
    },
  };
}
