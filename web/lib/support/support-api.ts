// The support desk's calls to the main REST service. Answers are outside input: every shape is
// checked before it reaches the panel, and a call that fails answers null or false.
import { readJson, restCall } from '@/lib/api/rest';
import { apiPaths } from '@/lib/api/paths';
import type {
  ChangeInquiryRequest, NewCommentRequest, NewInquiryRequest, SupportAuthor, SupportComment, SupportImage,
  SupportInquiry, SupportInquiryDetail,
} from '@/lib/api/types';

export const SUPPORT_CATEGORIES = ['usage', 'bug', 'account', 'billing', 'feature', 'etc'] as const;
const STATUSES = ['open', 'answered', 'closed'] as const;

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

function author(v: unknown): SupportAuthor {
  const a = isRecord(v) ? v : {};
  return { email: text(a.email), nickname: text(a.nickname) };
}

function images(v: unknown): SupportImage[] {
  if (!Array.isArray(v)) return [];
  return v.filter(isRecord).map((i) => ({ path: text(i.path), ...(typeof i.url === 'string' && i.url ? { url: i.url } : {}) }));
}

function inquiry(v: Record<string, unknown>): SupportInquiry {
  const category = (SUPPORT_CATEGORIES as readonly unknown[]).includes(v.category) ? (v.category as SupportInquiry['category']) : 'etc';
  const status = (STATUSES as readonly unknown[]).includes(v.status) ? (v.status as SupportInquiry['status']) : 'open';
  return {
    id: text(v.id), category, status, user_unread: v.user_unread === true, title: text(v.title), body: text(v.body),
    created_at: text(v.created_at), updated_at: text(v.updated_at), author: author(v.author),
  };
}

function comment(v: Record<string, unknown>): SupportComment {
  return {
    id: text(v.id), body: text(v.body), is_admin_reply: v.is_admin_reply === true, author: author(v.author),
    created_at: text(v.created_at), images: images(v.images),
  };
}

async function dataOf(response: Response): Promise<unknown> {
  if (!response.ok) throw new Error(`status ${response.status}`);
  const body = await readJson<{ data?: unknown }>(response);
  return isRecord(body) ? body.data : undefined;
}

/** The inquiries the user may see; a non-list counts as empty. Throws when the call fails. */
export async function loadInquiries(): Promise<SupportInquiry[]> {
  const data = await dataOf(await restCall(apiPaths.support.list));
  return Array.isArray(data) ? data.filter(isRecord).map(inquiry) : [];
}

/** One inquiry with its photos and conversation. Throws when the call fails. */
export async function loadInquiry(id: string): Promise<SupportInquiryDetail> {
  const data = await dataOf(await restCall(apiPaths.support.inquiry(id)));
  if (!isRecord(data)) throw new Error('no inquiry in the answer');
  const comments = Array.isArray(data.comments) ? data.comments.filter(isRecord).map(comment) : [];
  return { ...inquiry(data), user_unread: data.user_unread === true, images: images(data.images), comments };
}

async function succeeds(call: Promise<Response>): Promise<boolean> {
  try {
    return (await call).ok;
  } catch {
    return false;
  }
}

export const fileInquiry = (request: NewInquiryRequest) => succeeds(restCall(apiPaths.support.list, 'POST', request));
export const changeInquiry = (id: string, change: ChangeInquiryRequest) => succeeds(restCall(apiPaths.support.inquiry(id), 'PATCH', change));
export const deleteInquiry = (id: string) => succeeds(restCall(apiPaths.support.inquiry(id), 'DELETE'));
export const addComment = (id: string, request: NewCommentRequest) => succeeds(restCall(apiPaths.support.comments(id), 'POST', request));
export const deleteComment = (id: string, commentId: string) => succeeds(restCall(apiPaths.support.comment(id, commentId), 'DELETE'));

/** Asks for an upload address and puts the file there; answers the stored path. */
export async function uploadPhoto(file: File): Promise<string> {
  const data = await dataOf(await restCall(apiPaths.support.uploadUrl, 'POST', { filename: file.name }));
  if (!isRecord(data) || typeof data.signedUrl !== 'string' || typeof data.path !== 'string') throw new Error('no upload address');
  const target = new URL(data.signedUrl);
  if (target.protocol !== 'https:' && target.protocol !== 'http:') throw new Error('upload address is not http');
  // The storage takes the bytes as they are; the bearer token never goes there.
  const put = await fetch(target.href, { method: 'PUT', headers: { 'content-type': file.type || 'application/octet-stream' }, body: file });
  if (!put.ok) throw new Error(`upload status ${put.status}`);
  return data.path;
}

/** The number of inquiries with unread replies, or undefined when the answer carries none. */
export async function loadUnreadCount(): Promise<number | undefined> {
  const data = await dataOf(await restCall(apiPaths.support.unreadCount));
  return isRecord(data) && typeof data.count === 'number' && Number.isFinite(data.count) ? data.count : undefined;
}
