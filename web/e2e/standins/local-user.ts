// The one local user of `scripts/start --local`: the token pairs its sign-in hands out and the
// REST paths that know them. "/api/auth" answers the user only for a bearer token it issued
// (else 401, as the real service does for a token it does not know), and
// "/api/auth/refresh-token" trades an issued refresh token for a fresh pair. Given a token file,
// the tokens outlive the stand-ins: a restart accepts the pair the program kept.
import { randomBytes } from 'node:crypto';
import { closeSync, constants, fstatSync, mkdirSync, openSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import type { RestAnswerer } from './rest-answerer';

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

/** The most recent tokens of each kind that stay valid (older ones are forgotten). */
export const KEPT_TOKENS = 32;

interface StoredTokens {
  access: string[];
  refresh: string[];
}

const isTokenList = (value: unknown): value is string[] =>
  Array.isArray(value) && value.every((t) => typeof t === 'string' && /^local-(access|refresh)-[0-9a-f]{32}$/.test(t));

/** The kept tokens; nothing when the file is missing, unreadable, malformed, a link, or open to others. */
function loadTokens(file: string): StoredTokens {
  let fd: number;
  try {
    fd = openSync(file, constants.O_RDONLY | constants.O_NOFOLLOW);
  } catch {
    return { access: [], refresh: [] };
  }
  try {
    const info = fstatSync(fd);
    const ours = typeof process.getuid !== 'function' || info.uid === process.getuid();
    if (!info.isFile() || !ours || (info.mode & 0o077) !== 0 || info.size > 65536) return { access: [], refresh: [] };
    const stored = JSON.parse(readFileSync(fd, 'utf8')) as Partial<StoredTokens> | null;
    return {
      access: isTokenList(stored?.access) ? stored.access.slice(-KEPT_TOKENS) : [],
      refresh: isTokenList(stored?.refresh) ? stored.refresh.slice(-KEPT_TOKENS) : [],
    };
  } catch {
    return { access: [], refresh: [] };
  } finally {
    closeSync(fd);
  }
}

/** Replaces the file at once (a new private file renamed over it), in a private folder. */
function saveTokens(file: string, tokens: StoredTokens): void {
  mkdirSync(dirname(file), { recursive: true, mode: 0o700 });
  const next = `${file}.${process.pid}.${randomBytes(4).toString('hex')}`;
  writeFileSync(next, JSON.stringify(tokens), { mode: 0o600, flag: 'wx' });
  renameSync(next, file);
}

export interface LocalUserOptions {
  /** Where the valid tokens are kept across restarts (a private file); none: in memory only. */
  tokenFile?: string;
}

export function createLocalUser(profile: Record<string, unknown>, options: LocalUserOptions = {}): LocalUser {
  const kept = options.tokenFile ? loadTokens(options.tokenFile) : { access: [], refresh: [] };
  const access = new Set<string>(kept.access);
  const refresh = new Set<string>(kept.refresh);
  const keep = () => {
    for (const set of [access, refresh]) for (const old of [...set].slice(0, Math.max(0, set.size - KEPT_TOKENS))) set.delete(old);
    if (!options.tokenFile) return;
    try {
      saveTokens(options.tokenFile, { access: [...access], refresh: [...refresh] });
    } catch (error) {
      // The sign-in still works for this run; only its survival of a restart is lost.
      console.error(`the local user's tokens could not be kept: ${(error as NodeJS.ErrnoException).code ?? 'error'}`);
    }
  };
  const issue = (): TokenPair => {
    const pair = { access: token('access'), refresh: token('refresh') };
    access.add(pair.access);
    refresh.add(pair.refresh);
    keep();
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
