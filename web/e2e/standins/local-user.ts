// The one local user of `scripts/start --local`: the token pairs its sign-in hands out and the
// REST paths that know them. "/api/auth" answers the user only for a bearer token it issued
// (else 401, as the real service does for a token it does not know), and
// "/api/auth/refresh-token" trades an issued refresh token for a fresh pair.
import { randomBytes } from 'node:crypto';
import type { RestAnswerer } from './rest-standin';

export interface TokenPair {
  access: string;
  refresh: string;
}

export interface LocalUser {
  /** The user record of "/api/auth" (its `data`). */
  profile: Record<string, unknown>;
  /** A fresh token pair that the REST paths below accept. */
  issue(): TokenPair;
  answer: RestAnswerer;
}

const token = (kind: string) => `local-${kind}-${randomBytes(16).toString('hex')}`;

export function createLocalUser(profile: Record<string, unknown>): LocalUser {
  const access = new Set<string>();
  const refresh = new Set<string>();
  const issue = (): TokenPair => {
    const pair = { access: token('access'), refresh: token('refresh') };
    access.add(pair.access);
    refresh.add(pair.refresh);
    return pair;
  };

  const answer: RestAnswerer = ({ method, url, headers, body }) => {
    const path = url.split('?', 1)[0];
    if (method === 'GET' && path === '/api/auth') {
      const bearer = /^Bearer (.+)$/.exec(String(headers.authorization ?? ''))?.[1];
      if (!bearer || !access.has(bearer)) return { status: 401, body: { message: 'unknown token' } };
      return { status: 200, body: { data: profile } };
    }
    if (method === 'POST' && path === '/api/auth/refresh-token') {
      let given: unknown;
      try {
        given = (JSON.parse(body) as { refreshToken?: unknown }).refreshToken;
      } catch {
        given = undefined;
      }
      if (typeof given !== 'string' || !refresh.delete(given)) return { status: 401, body: { message: 'unknown refresh token' } };
      const pair = issue();
      return { status: 200, body: { data: { newAccessToken: pair.access, newRefreshToken: pair.refresh } } };
    }
    return undefined;
  };

  return { profile, issue, answer };
}
