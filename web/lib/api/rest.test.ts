import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { installFakeRest } from '@/lib/auth/testing/fake-rest';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import { apiPaths } from './paths';
import { publicFetch, restCall } from './rest';

let host: FakeHost;
beforeEach(() => {
  resetTokenMemoryForTests();
  host = installFakeHost();
  setStoredToken('accessToken', 'a1', 86400);
});
afterEach(() => {
  host.uninstall();
  vi.unstubAllGlobals();
});

describe('a caller content type replaces the JSON one in any letter case', () => {
  it.each([
    ['a bearer call', () => restCall(apiPaths.support.list, 'POST', { a: 1 }, { headers: { 'content-type': 'text/plain' } })],
    ['a token-free call', () => publicFetch(apiPaths.share.verify, 'POST', { a: 1 }, { headers: { 'content-type': 'text/plain' } })],
    ['a bearer call, upper case', () => restCall(apiPaths.support.list, 'POST', { a: 1 }, { headers: { 'CONTENT-TYPE': 'text/csv' } })],
  ])('%s', async (_name, call) => {
    const rest = installFakeRest({ '/api/support': [{ status: 200 }], '/api/share/verify': [{ status: 200 }] });
    await call();
    expect(rest.seen).toHaveLength(1);
    expect(rest.seen[0].headers['content-type']).toMatch(/^text\/(plain|csv)$/);
    expect(rest.seen[0].body).toBe('{"a":1}');
  });

  it('without one the body goes as JSON', async () => {
    const rest = installFakeRest({ '/api/share/verify': [{ status: 200 }] });
    await publicFetch(apiPaths.share.verify, 'POST', { a: 1 });
    expect(rest.seen[0].headers['content-type']).toBe('application/json');
  });
});

describe('an id never leaves its path segment', () => {
  it.each(['.', '..'])('%j is refused and nothing is sent', async (id) => {
    const rest = installFakeRest({});
    await expect(async () => restCall(apiPaths.admin.approve(id), 'POST')).rejects.toThrow(/cannot be a path segment/);
    await expect(async () => publicFetch(apiPaths.share.info(id))).rejects.toThrow(/cannot be a path segment/);
    expect(rest.seen).toHaveLength(0);
  });

  it.each([['...', '/api/admin/users/.../approve'], ['.a', '/api/admin/users/.a/approve'], ['../x', '/api/admin/users/..%2Fx/approve']])(
    '%j stays one segment on the wire',
    async (id, path) => {
      const rest = installFakeRest({ [path]: [{ status: 200 }] });
      expect((await restCall(apiPaths.admin.approve(id), 'POST')).status).toBe(200);
      expect(rest.seen.map((r) => r.path)).toEqual([path]);
    },
  );
});
