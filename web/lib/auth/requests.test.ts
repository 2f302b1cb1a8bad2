import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appConfig } from '@/lib/config/app-config';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { AuthError } from './auth-error';
import { authFetch, fetchWithRetry, refreshAccessToken } from './requests';
import { installFakeRest, type FakeAnswer } from './testing/fake-rest';
import { listenToStorageNotices, resetStorageNoticesForTests } from '@/lib/storage-notices/storage-notices';
import { getStoredToken, resetTokenMemoryForTests, setStoredToken } from './token-store';

const BASE = appConfig.api.orvelBaseUrl;
const REFRESH = '/api/auth/refresh-token';
const renewed = (access: string, refresh?: string): FakeAnswer => ({
  status: 200,
  body: { data: { newAccessToken: access, ...(refresh ? { newRefreshToken: refresh } : {}) } },
});

let host: FakeHost;
beforeEach(() => {
  resetTokenMemoryForTests();
  resetStorageNoticesForTests();
  host = installFakeHost();
});
afterEach(() => {
  host.uninstall();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function seed(tokens: { access?: string; refresh?: string }) {
  if (tokens.access) setStoredToken('accessToken', tokens.access, 86400);
  if (tokens.refresh) setStoredToken('refreshToken', tokens.refresh, 604800);
}

const bearerOf = (r: { headers: Record<string, string> }) => r.headers.authorization;

describe('the failure table of authenticated requests', () => {
  interface Case {
    name: string;
    tokens: { access?: string; refresh?: string };
    script: Record<string, FakeAnswer[]>;
    outcome: { status: number } | { error: string; authError: boolean };
    doc: number; // requests that reached /api/log/doc
    refreshes: number;
    after: { access?: string; refresh?: string };
  }
  const cases: Case[] = [
    {
      name: 'no token at all: AuthError, nothing sent',
      tokens: {},
      script: {},
      outcome: { error: 'No valid token available', authError: true },
      doc: 0, refreshes: 0, after: {},
    },
    {
      name: 'only a refresh token: renewed first, then sent with the new token',
      tokens: { refresh: 'r1' },
      script: { [REFRESH]: [renewed('a2')], '/api/log/doc': [{ status: 200, body: { data: [] } }] },
      outcome: { status: 200 },
      doc: 1, refreshes: 1, after: { access: 'a2', refresh: 'r1' },
    },
    {
      name: 'a refresh answered 401 clears both tokens and raises AuthError',
      tokens: { access: 'a1', refresh: 'r1' },
      script: { '/api/log/doc': [{ status: 401 }], [REFRESH]: [{ status: 401 }] },
      outcome: { error: 'Token refresh failed', authError: true },
      doc: 1, refreshes: 1, after: {},
    },
    {
      name: 'a refresh answered 403 counts as a refusal too',
      tokens: { refresh: 'r1' },
      script: { [REFRESH]: [{ status: 403 }] },
      outcome: { error: 'No valid token available', authError: true },
      doc: 0, refreshes: 1, after: {},
    },
    {
      name: 'a refresh answered 5xx twice keeps the tokens and does not send the request',
      tokens: { refresh: 'r1' },
      script: { [REFRESH]: [{ status: 503 }, { status: 502 }] },
      outcome: { error: 'Token refresh failed with 502', authError: false },
      doc: 0, refreshes: 2, after: { refresh: 'r1' },
    },
    {
      name: 'a refresh that fails on the network twice keeps the tokens',
      tokens: { refresh: 'r1' },
      script: { [REFRESH]: [{ fail: 'Failed to fetch' }] },
      outcome: { error: 'Failed to fetch', authError: false },
      doc: 0, refreshes: 2, after: { refresh: 'r1' },
    },
    {
      name: 'a refresh answered 5xx once and then 200 goes on',
      tokens: { refresh: 'r1' },
      script: { [REFRESH]: [{ status: 500 }, renewed('a2', 'r2')], '/api/log/doc': [{ status: 200 }] },
      outcome: { status: 200 },
      doc: 1, refreshes: 2, after: { access: 'a2', refresh: 'r2' },
    },
    {
      name: 'a second 401 after a successful renewal reaches the caller',
      tokens: { access: 'a1', refresh: 'r1' },
      script: { '/api/log/doc': [{ status: 401 }], [REFRESH]: [renewed('a2')] },
      outcome: { status: 401 },
      doc: 2, refreshes: 1, after: { access: 'a2', refresh: 'r1' },
    },
    {
      name: 'other statuses come back as they are, once',
      tokens: { access: 'a1' },
      script: { '/api/log/doc': [{ status: 503 }] },
      outcome: { status: 503 },
      doc: 1, refreshes: 0, after: { access: 'a1' },
    },
  ];

  it.each(cases)('$name', async (c) => {
    seed(c.tokens);
    vi.useFakeTimers();
    const rest = installFakeRest(c.script);
    const result = authFetch(`${BASE}/api/log/doc`, { method: 'POST', body: '{}' }).then(
      (r) => ({ status: r.status }),
      (e: Error) => ({ error: e.message, authError: e instanceof AuthError }),
    );
    await vi.runAllTimersAsync();
    expect(await result).toEqual(c.outcome);
    expect(rest.to('/api/log/doc')).toHaveLength(c.doc);
    expect(rest.to(REFRESH)).toHaveLength(c.refreshes);
    expect({ access: getStoredToken('accessToken'), refresh: getStoredToken('refreshToken') }).toEqual(c.after);
    for (const r of rest.to(REFRESH)) {
      expect(r.method).toBe('POST');
      expect(r.body).toBe(JSON.stringify({ refreshToken: 'r1' }));
      expect(bearerOf(r)).toBeUndefined();
    }
  });
});

describe('renewal', () => {
  it('two parallel 401s give one refresh and two repeats with the new token', async () => {
    seed({ access: 'old', refresh: 'r1' });
    const rest = installFakeRest({
      '/api/user/credit': [{ hold: true, status: 401 }, { hold: true, status: 401 }, { status: 200 }],
      [REFRESH]: [renewed('new')],
    });
    const both = Promise.all([authFetch(`${BASE}/api/user/credit`), authFetch(`${BASE}/api/user/credit`)]);
    await vi.waitFor(() => expect(rest.to('/api/user/credit')).toHaveLength(2));
    rest.releaseAll(); // both 401s arrive together
    const [first, second] = await both;
    expect([first.status, second.status]).toEqual([200, 200]);
    expect(rest.to(REFRESH)).toHaveLength(1);
    expect(rest.to('/api/user/credit').map(bearerOf)).toEqual(['Bearer old', 'Bearer old', 'Bearer new', 'Bearer new']);
  });

  it('without a new refresh token keeps the old one and its expiry', async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    seed({ refresh: 'r1' });
    vi.setSystemTime(5_000_000);
    installFakeRest({ [REFRESH]: [renewed('a2')], '/api/user/credit': [{ status: 200 }] });
    await authFetch(`${BASE}/api/user/credit`);
    const writes = host.calls.filter((c) => c.command === 'plugin:protected-store|write').map((c) => c.args);
    expect(writes).toEqual([
      { key: 'cookie_refreshToken', value: 'r1' },
      { key: 'cookie_refreshToken_exp', value: String(1_000_000 + 604800 * 1000) },
      { key: 'cookie_accessToken', value: 'a2' },
      { key: 'cookie_accessToken_exp', value: String(5_000_000 + 86400 * 1000) },
    ]);
  });

  it('a renewal the store refuses to keep stays in use for the run, and the user is told once', async () => {
    seed({ access: 'old', refresh: 'r1' });
    host.uninstall();
    const writes: string[] = [];
    host = installFakeHost({
      'plugin:protected-store|write': (args) => {
        writes.push((args as { key: string }).key);
        throw 'protected store: write cookie_refreshToken failed: no space left on the device';
      },
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const told: string[] = [];
    const stop = listenToStorageNotices((notice) => told.push(notice));
    const rest = installFakeRest({
      '/api/user/credit': [{ status: 401 }, { status: 200 }],
      [REFRESH]: [renewed('a2', 'r2')],
    });
    expect((await authFetch(`${BASE}/api/user/credit`)).status).toBe(200);
    await vi.waitFor(() => expect(writes).toHaveLength(4));
    // The next request uses the renewed pair at once, without another renewal.
    expect((await authFetch(`${BASE}/api/user/credit`)).status).toBe(200);
    expect(rest.to('/api/user/credit').map(bearerOf)).toEqual(['Bearer old', 'Bearer a2', 'Bearer a2']);
    expect(rest.to(REFRESH)).toHaveLength(1);
    expect([getStoredToken('accessToken'), getStoredToken('refreshToken')]).toEqual(['a2', 'r2']);
    expect(told).toEqual(['lcChangesNotKept']);
    stop();
  });

  it('an access token whose expiry has passed is removed on read and renewed first', async () => {
    vi.useFakeTimers({ now: 0 });
    seed({ access: 'stale', refresh: 'r1' });
    vi.setSystemTime(86400 * 1000 + 1);
    const rest = installFakeRest({ [REFRESH]: [renewed('fresh')], '/api/user/credit': [{ status: 200 }] });
    host.calls.length = 0;
    await authFetch(`${BASE}/api/user/credit`);
    expect(host.calls.filter((c) => !c.command.endsWith('|read')).slice(0, 2).map((c) => [c.command, c.args])).toEqual([
      ['plugin:protected-store|remove', { key: 'cookie_accessToken' }],
      ['plugin:protected-store|remove', { key: 'cookie_accessToken_exp' }],
    ]);
    expect(rest.seen.map((r) => r.path)).toEqual([REFRESH, '/api/user/credit']);
    expect(bearerOf(rest.to('/api/user/credit')[0])).toBe('Bearer fresh');
  });
});

describe('the user load and other requests', () => {
  it('the user load retries 503 once after 500 ms', async () => {
    vi.useFakeTimers();
    seed({ access: 'a1' });
    const rest = installFakeRest({ '/api/auth': [{ status: 503 }, { status: 200, body: { data: {} } }] });
    const response = authFetch(`${BASE}/api/auth`);
    await vi.advanceTimersByTimeAsync(499);
    expect(rest.to('/api/auth')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect((await response).status).toBe(200);
    expect(rest.to('/api/auth')).toHaveLength(2);
  });

  it.each([
    ['a POST elsewhere', '/api/log/doc', 'POST'],
    ['a GET with a query after /api/auth', '/api/auth?x=1', 'GET'],
    ['a plain GET elsewhere', '/api/user/credit', 'GET'],
  ])('%s that meets 503 is sent once', async (_name, path, method) => {
    seed({ access: 'a1' });
    const rest = installFakeRest({ [path]: [{ status: 503 }, { status: 200 }] });
    expect((await authFetch(`${BASE}${path}`, { method })).status).toBe(503);
    expect(rest.seen).toHaveLength(1);
  });

  it('a network failure on the user load is retried once, then reaches the caller', async () => {
    vi.useFakeTimers();
    seed({ access: 'a1' });
    const rest = installFakeRest({ '/api/auth': [{ fail: 'Failed to fetch' }] });
    const result = authFetch(`${BASE}/api/auth`).catch((e: Error) => e.message);
    await vi.runAllTimersAsync();
    expect(await result).toBe('Failed to fetch');
    expect(rest.seen).toHaveLength(2);
  });

  it('an attempt whose head does not come within 8000 ms is aborted', async () => {
    vi.useFakeTimers();
    const rest = installFakeRest({ '/api/auth': [{ hold: true, status: 200 }] });
    const result = fetchWithRetry(`${BASE}/api/auth`, {}, false).catch((e: Error) => e.name);
    await vi.advanceTimersByTimeAsync(7999);
    expect(rest.seen).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await result).toBe('AbortError');
  });

  it('the bearer token replaces a caller Authorization in any case; a caller Content-Type wins', async () => {
    seed({ access: 'a1' });
    const rest = installFakeRest({ '/api/materials': [{ status: 200 }] });
    await authFetch(`${BASE}/api/materials`, {
      headers: { authorization: 'Bearer someone-else', 'content-type': 'text/plain', 'X-Extra': '1' },
    });
    expect(rest.seen[0].headers).toEqual({ authorization: 'Bearer a1', 'content-type': 'text/plain', 'x-extra': '1' });
  });

  it.each([
    ['another host', 'https://evil.example/api/auth'],
    ['a look-alike host', `${BASE}.evil.example/api/auth`],
    ['a relative URL', '/api/auth'],
    ['a user-info trick', `https://api.vemora.app@evil.example/api/auth`],
  ])('refuses %s and sends nothing', async (_name, url) => {
    seed({ access: 'a1' });
    const rest = installFakeRest({});
    await expect(authFetch(url)).rejects.toThrow(/only to the REST service/);
    expect(rest.seen).toHaveLength(0);
  });
});

describe('a protected store that answers late or not at all', () => {
  const FAR = () => String(Date.now() + 3600_000);
  function slowStore(held: Record<string, string>) {
    const store = { ...held };
    const waiting: Array<() => void> = [];
    host.uninstall();
    host = installFakeHost({
      'plugin:protected-store|read': (args) =>
        new Promise((resolve) => waiting.push(() => resolve(store[(args as { key: string }).key] ?? null))),
      'plugin:protected-store|remove': (args) => {
        delete store[(args as { key: string }).key];
        return null;
      },
    });
    return { store, answer: () => waiting.splice(0).forEach((release) => release()) };
  }
  const removals = () => host.calls.filter((c) => c.command === 'plugin:protected-store|remove');

  const FOUR = ['cookie_accessToken', 'cookie_accessToken_exp', 'cookie_refreshToken', 'cookie_refreshToken_exp'];
  const signedIn = () => ({ cookie_accessToken: 'a1', cookie_accessToken_exp: FAR(), cookie_refreshToken: 'r1', cookie_refreshToken_exp: FAR() });
  const aMoment = () => new Promise((resolve) => setTimeout(resolve, 20));

  it('authFetch before the load waits for it, sends the stored token and keeps the four entries', async () => {
    const { store, answer } = slowStore(signedIn());
    const rest = installFakeRest({ '/api/user/credit': [{ status: 200 }] });
    const status = authFetch(`${BASE}/api/user/credit`).then((r) => r.status);
    await aMoment();
    expect(rest.seen).toHaveLength(0);
    answer();
    expect(await status).toBe(200);
    expect(rest.seen.map(bearerOf)).toEqual(['Bearer a1']);
    expect(removals()).toEqual([]);
    expect(Object.keys(store).sort()).toEqual(FOUR);
  });

  it('a renewal before the load waits for it and sends the stored refresh token', async () => {
    const { answer } = slowStore(signedIn());
    const rest = installFakeRest({ [REFRESH]: [renewed('a2')] });
    const token = refreshAccessToken();
    await aMoment();
    answer();
    expect(await token).toBe('a2');
    expect(rest.to(REFRESH).map((r) => r.body)).toEqual([JSON.stringify({ refreshToken: 'r1' })]);
    expect(removals()).toEqual([]);
  });

  it('a store that cannot be read is an error that removes nothing, not a sign-out', async () => {
    host.uninstall();
    host = installFakeHost({ 'plugin:protected-store|read': { error: 'protected store: read failed: keyring locked' } });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const rest = installFakeRest({});
    const failure = await authFetch(`${BASE}/api/user/credit`).catch((e: Error) => e);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).not.toBeInstanceOf(AuthError);
    expect((failure as Error).message).toMatch(/refreshToken cannot be read: .*keyring locked/);
    expect(rest.seen).toHaveLength(0);
    expect(removals()).toEqual([]);
  });

  it('a token written after a failed read is used', async () => {
    host.uninstall();
    host = installFakeHost({ 'plugin:protected-store|read': { error: 'protected store: read failed: keyring locked' } });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    setStoredToken('refreshToken', 'r9', 604800);
    const rest = installFakeRest({ [REFRESH]: [renewed('a9')], '/api/user/credit': [{ status: 200 }] });
    expect((await authFetch(`${BASE}/api/user/credit`)).status).toBe(200);
    expect(bearerOf(rest.to('/api/user/credit')[0])).toBe('Bearer a9');
  });
});
