// The REST stand-in's organisation over HTTP: who may make which administrative call, what each
// role sees, and the state the calls leave behind.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startRestStandIn, type RestStandIn } from './index';

let rest: RestStandIn;
beforeAll(async () => {
  rest = await startRestStandIn();
});
afterAll(() => rest?.close());
beforeEach(() => rest.reset());

// The seeded accounts: 1 super admin, 2 admin of 서울대학교, 3 approved user, 4 pending user,
// 5 user with nothing left, 6 pending user of another affiliation.
const TOKEN = { super_admin: 'admin-standin-1', admin: 'admin-standin-2', user: 'admin-standin-3' } as const;
type Caller = keyof typeof TOKEN | 'unknown';

function call(caller: Caller, method: string, path: string, body?: unknown) {
  return fetch(rest.url + path, {
    method,
    headers: { Authorization: `Bearer ${caller === 'unknown' ? 'nobody' : TOKEN[caller]}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

describe('the administrative calls answer for the caller\'s rights', () => {
  const calls: Array<[string, string, string, unknown]> = [
    ['list', 'GET', '/api/admin/users?page=1&limit=20', undefined],
    ['statistics', 'GET', '/api/admin/dashboard/stats', undefined],
    ['affiliations', 'GET', '/api/admin/affiliations', undefined],
    ['approve', 'PATCH', '/api/admin/users/4/approve', { approved: true }],
    ['credits', 'POST', '/api/admin/users/3/credits', { credits: 5, operation: 'add' }],
    ['role', 'PATCH', '/api/admin/users/3/role', { role: 'admin', managed_domain: 'example.test' }],
    ['affiliation', 'PATCH', '/api/admin/users/3/affiliation', { affiliation: 'KAIST' }],
    ['approve outside the affiliation', 'PATCH', '/api/admin/users/6/approve', { approved: true }],
  ];
  const expected: Record<Caller, number[]> = {
    super_admin: [200, 200, 200, 200, 200, 200, 200, 200],
    admin:       [200, 200, 200, 200, 200, 403, 403, 404],
    user:        [403, 403, 403, 403, 403, 403, 403, 403],
    unknown:     [401, 401, 401, 401, 401, 401, 401, 401],
  };
  it.each(Object.keys(expected) as Caller[])('%s', async (caller) => {
    const statuses: number[] = [];
    for (const [, method, path, body] of calls) {
      rest.reset();
      statuses.push((await call(caller, method, path, body)).status);
    }
    expect(Object.fromEntries(calls.map(([name], i) => [name, statuses[i]]))).toEqual(
      Object.fromEntries(calls.map(([name], i) => [name, expected[caller][i]])),
    );
  });
});

describe('the organisation', () => {
  it('signs each account in with its token and lists what its role may see', async () => {
    const profile = await (await call('admin', 'GET', '/api/auth')).json();
    expect(profile.data).toMatchObject({ role: 'admin', is_approved: true, affiliation: '서울대학교' });
    const emails = async (caller: Caller, query: string) =>
      ((await (await call(caller, 'GET', `/api/admin/users?${query}`)).json()).data as Array<{ id: number; token?: string }>).map((u) => u.id);
    expect(await emails('admin', 'page=1&limit=20')).toEqual([2, 3, 4, 5]);
    expect(await emails('super_admin', 'page=1&limit=20')).toEqual([1, 2, 3, 4, 5, 6]);
    expect(await emails('super_admin', 'page=1&limit=20&is_approved=false')).toEqual([4, 6]);
    expect(await emails('admin', 'page=1&limit=20&search=PENDING')).toEqual([4]);
    const second = await (await call('super_admin', 'GET', '/api/admin/users?page=2&limit=4')).json();
    expect([second.data.map((u: { id: number }) => u.id), second.pagination.totalPages]).toEqual([[5, 6], 2]);
    expect(JSON.stringify(second)).not.toContain('admin-standin');
  });

  it('keeps what approval, credits, role and affiliation calls change', async () => {
    await call('admin', 'PATCH', '/api/admin/users/4/approve', { approved: true });
    await call('admin', 'POST', '/api/admin/users/4/credits', { credits: 30, operation: 'add' });
    const adjusted = await (await call('admin', 'POST', '/api/admin/users/3/credits', { credits: 500, operation: 'subtract' })).json();
    expect(adjusted.warning).toBe('Requested 500 credits, but only 450 could be subtracted.');
    expect((await call('admin', 'POST', '/api/admin/users/5/credits', { credits: 1, operation: 'subtract' })).status).toBe(400);
    expect((await call('admin', 'POST', '/api/admin/users/5/credits', { credits: 0, operation: 'add' })).status).toBe(400);
    await call('super_admin', 'PATCH', '/api/admin/users/6/role', { role: 'admin', managed_domain: 'kaist.example' });
    expect((await call('super_admin', 'PATCH', '/api/admin/users/6/affiliation', { affiliation: 'Closed College' })).status).toBe(400);
    const state = await (await fetch(`${rest.url}/__control/admin`)).json();
    const user = (id: number) => state.users.find((u: { id: number }) => u.id === id);
    expect([user(4).is_approved, user(4).total_credits]).toEqual([true, 30]);
    expect([user(3).total_credits, user(3).used_credits]).toEqual([150, 150]);
    expect([user(6).role, user(6).managed_domain, user(6).affiliation]).toEqual(['admin', 'kaist.example', 'KAIST']);
    const stats = await (await call('admin', 'GET', '/api/admin/dashboard/stats')).json();
    expect(stats.data).toEqual({ totalUsers: 3, approvedUsers: 3, pendingUsers: 0, totalCreditsAllocated: 240, totalCreditsUsed: 210 });
  });

  it('is set up through its control endpoint and leaves other tokens to the other answerers', async () => {
    const put = await fetch(`${rest.url}/__control/admin`, {
      method: 'POST',
      body: JSON.stringify({ users: [{ id: 9, nickname: 'Solo', email: 'solo@example.test', affiliation: 'X', role: 'admin', is_approved: true,
        total_credits: 1, used_credits: 0, createdat: '2026-01-01T00:00:00Z', token: 'solo-token' }] }),
    });
    expect(put.status).toBe(204);
    const me = await fetch(`${rest.url}/api/auth`, { headers: { Authorization: 'Bearer solo-token' } });
    expect((await me.json()).data.email).toBe('solo@example.test');
    rest.script('/api/auth', [{ status: 200, body: { data: { role: 'user' } } }]);
    expect((await (await fetch(`${rest.url}/api/auth`, { headers: { Authorization: 'Bearer solo-token' } })).json()).data.role).toBe('user');
    rest.reset();
    expect((await fetch(`${rest.url}/api/auth`, { headers: { Authorization: 'Bearer someone-else' } })).status).toBe(404);
  });
});
