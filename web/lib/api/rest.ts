// The request conventions of the main REST service: JSON bodies, payloads in `data`, an
// optional `message` on errors. Calls for the signed-in user go through `authFetch`; the few
// token-free paths go through `publicFetch`, which never sends an Authorization header.
import { authFetch, type RequestDescription } from '@/lib/auth/requests';
import { appConfig } from '@/lib/config/app-config';
import { isTokenFreePath } from './paths';

export function restUrl(path: string): string {
  return appConfig.api.orvelBaseUrl + path;
}

function jsonRequest(method: string, body: unknown, init: RequestDescription = {}): RequestDescription {
  if (body === undefined) return { ...init, method };
  // Header names match in any letter case: a caller's "content-type" replaces ours.
  const callerType = Object.keys(init.headers ?? {}).some((name) => name.toLowerCase() === 'content-type');
  const headers = callerType ? init.headers : { 'Content-Type': 'application/json', ...init.headers };
  return { ...init, method, headers, body: JSON.stringify(body) };
}

/** A bearer call: `method` and an optional JSON body. */
export function restCall(path: string, method = 'GET', body?: unknown, init?: RequestDescription): Promise<Response> {
  return authFetch(restUrl(path), jsonRequest(method, body, init));
}

/** A call without a bearer token, for the token-free paths only. */
export function publicFetch(path: string, method = 'GET', body?: unknown, init?: RequestDescription): Promise<Response> {
  if (!isTokenFreePath(path)) return Promise.reject(new Error(`${path.split('?', 1)[0]} needs the bearer token`));
  const request = jsonRequest(method, body, init);
  const headers = new Headers(request.headers);
  headers.delete('Authorization');
  return fetch(restUrl(path), { ...request, headers });
}

/** The body of an answer as JSON, or null when it is not JSON. */
export async function readJson<T>(response: Response): Promise<T | null> {
  try {
    return (await response.json()) as T;
  } catch {
    return null;
  }
}

/** The `message` of an error answer, when it carries one. */
export async function errorMessage(response: Response): Promise<string | undefined> {
  const body = await readJson<{ message?: unknown }>(response);
  return typeof body?.message === 'string' ? body.message : undefined;
}
