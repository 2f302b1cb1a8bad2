// Requests to the main REST service: a time-limited request with one repetition, the
// single-flight renewal of the access token, and `authFetch`, which signs a request with the
// bearer token and renews it once on a 401.
import { accessTokenMaxAge, appConfig, refreshTokenMaxAge } from '@/lib/config/app-config';
import { AuthError } from './auth-error';
import {
  clearTokens, getStoredToken, loadStoredTokens, setStoredToken, tokenReadFailure, type TokenName,
} from './token-store';
import { ignoreError } from '@/lib/errors/ignore-error';

/** A request as callers describe it: headers are a plain record of names and values. */
export type RequestDescription = Omit<RequestInit, 'headers'> & { headers?: Record<string, string> };

const ATTEMPT_TIME_LIMIT_MS = 8000;
const USER_LOAD_SUFFIX = '/api/auth';
const REFRESH_PATH = '/api/auth/refresh-token';

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * One request with an 8000 ms limit on the response head per attempt; a 5xx answer or a failure
 * to send is repeated once after 500 ms when there are two attempts (GET by default).
 */
export async function fetchWithRetry(url: string, init: RequestInit = {}, retry?: boolean): Promise<Response> {
  const method = (init.method ?? 'GET').toUpperCase();
  const attempts = retry === true || (retry === undefined && method === 'GET') ? 2 : 1;
  for (let n = 1; ; n++) {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), ATTEMPT_TIME_LIMIT_MS);
    let response: Response;
    try {
      response = await fetch(url, { ...init, method, signal: controller.signal });
    } catch (error) {
      clearTimeout(timer);
      if (n >= attempts) throw error;
      await pause(500 * n);
      continue;
    }
    clearTimeout(timer);
    if (response.status >= 500 && n < attempts) {
      void response.body?.cancel().catch((error) => ignoreError('the body of an answer left unread is dropped either way', error));
      await pause(500 * n);
      continue;
    }
    return response;
  }
}

// Process-wide: requests that meet an expired token at the same time wait for one renewal.
let renewal: Promise<string | undefined> | null = null;

/** The stored token once the store has loaded; a token the host could not read is an error, not an absence. */
async function loadedToken(name: TokenName): Promise<string | undefined> {
  await loadStoredTokens();
  const token = getStoredToken(name);
  const failure = token === undefined ? tokenReadFailure(name) : undefined;
  if (failure !== undefined) throw new Error(`The stored ${name} cannot be read: ${String(failure)}`);
  return token;
}

async function renew(): Promise<string | undefined> {
  const refreshToken = await loadedToken('refreshToken');
  if (!refreshToken) return undefined;
  const response = await fetchWithRetry(
    appConfig.api.orvelBaseUrl + REFRESH_PATH,
    { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ refreshToken }) },
    true,
  );
  if (!response.ok) {
    if (response.status >= 500) throw new Error(`Token refresh failed with ${response.status}`);
    return undefined;
  }
  const body = (await response.json()) as { data?: { newAccessToken?: unknown; newRefreshToken?: unknown } } | null;
  const newAccessToken = body?.data?.newAccessToken;
  // A success without a token is a broken answer, not a refusal: keep the tokens.
  if (typeof newAccessToken !== 'string' || newAccessToken === '') {
    throw new Error('Token refresh failed: the answer has no access token');
  }
  setStoredToken('accessToken', newAccessToken, accessTokenMaxAge);
  const newRefreshToken = body?.data?.newRefreshToken;
  if (typeof newRefreshToken === 'string' && newRefreshToken !== '') {
    setStoredToken('refreshToken', newRefreshToken, refreshTokenMaxAge);
  }
  return newAccessToken;
}

/** A new access token, or nothing when the service refused; every caller meanwhile shares one renewal. */
export function refreshAccessToken(): Promise<string | undefined> {
  renewal ??= renew().finally(() => {
    renewal = null;
  });
  return renewal;
}

/** True for an absolute URL under the REST base, the only place the bearer token may go. */
export function isRestUrl(url: string): boolean {
  let target: URL;
  let base: URL;
  try {
    target = new URL(url);
    base = new URL(appConfig.api.orvelBaseUrl);
  } catch {
    return false;
  }
  if (target.origin !== base.origin) return false;
  const basePath = base.pathname.replace(/\/+$/, '');
  return basePath === '' || target.pathname === basePath || target.pathname.startsWith(basePath + '/');
}

function withBearer(callerHeaders: Record<string, string> | undefined, token: string): Headers {
  // Names are matched without regard to case, so a caller's "authorization" is replaced too.
  const headers = new Headers({ 'Content-Type': 'application/json' });
  for (const [name, value] of Object.entries(callerHeaders ?? {})) headers.set(name, value);
  headers.set('Authorization', `Bearer ${token}`);
  return headers;
}

/** The request with the bearer token; fails with `AuthError` when no token can be had. */
export async function authFetch(url: string, init: RequestDescription = {}): Promise<Response> {
  if (!isRestUrl(url)) {
    let where = 'a relative or malformed URL';
    try {
      where = new URL(url).origin;
    } catch (error) {
      ignoreError('a URL that does not parse keeps the generic description', error);
    }
    throw new Error(`authFetch sends the bearer token only to the REST service, not to ${where}`);
  }
  await loadStoredTokens();
  let token = getStoredToken('accessToken');
  if (!token) {
    token = await refreshAccessToken();
    if (!token) {
      clearTokens();
      throw new AuthError('No valid token available');
    }
  }
  const send = (bearer: string) => {
    const request = { ...init, headers: withBearer(init.headers, bearer) };
    return url.endsWith(USER_LOAD_SUFFIX) ? fetchWithRetry(url, request) : fetch(url, request);
  };
  const response = await send(token);
  if (response.status !== 401) return response;
  void response.body?.cancel().catch((error) => ignoreError('the body of an answer left unread is dropped either way', error));
  const renewed = await refreshAccessToken();
  if (!renewed) {
    clearTokens();
    throw new AuthError('Token refresh failed');
  }
  return send(renewed);
}
