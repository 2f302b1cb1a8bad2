import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AdminUserRow } from '@/lib/api/types';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import type { UserProfile, UserRole } from '@/lib/auth/user-profile';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';

const router = vi.hoisted(() => ({ replace: vi.fn(), push: vi.fn() }));
vi.mock('next/navigation', () => ({ useRouter: () => router }));

import { AdminPage } from './AdminPage';

const viewer = (role: UserRole): UserProfile => ({
  role, is_approved: true, email: 'me@example.test', name: 'Me', picture: [], affiliation: 'Uni', can_broadcast: false,
});
const row = (email: string, over: Partial<AdminUserRow> = {}): AdminUserRow => ({
  id: email.split('@')[0], nickname: email.split('@')[0], email, affiliation: 'Uni', role: 'user', is_approved: true,
  total_credits: 10, used_credits: 4, createdat: '2026-01-05T09:30:00Z', ...over,
});
const ME = row('me@example.test', { role: 'admin', affiliation: null, total_credits: 50, used_credits: 7 });
const PENDING = row('pending@example.test', { is_approved: false, total_credits: 0, used_credits: 0 });
const APPROVED = row('approved@example.test');
const OTHER_ADMIN = row('admin2@example.test', { role: 'admin' });

const FIRST_PAGE = '/api/admin/users?page=1&limit=20';
const users = (rows: AdminUserRow[], totalPages = 1): FakeAnswer[] => [{ status: 200, body: { data: rows, pagination: { totalPages } } }];
const stats = (data: object): FakeAnswer[] => [{ status: 200, body: { data } }];
const AFFILIATIONS: FakeAnswer[] = [{
  status: 200,
  body: { data: [
    { id: 2, name: 'Second', is_active: true, display_order: 2 },
    { id: 3, name: 'Closed', is_active: false, display_order: 0 },
    { id: 1, name: 'Uni', is_active: true, display_order: 1 },
  ] },
}];

let host: FakeHost;
beforeEach(() => {
  resetTokenMemoryForTests();
  host = installFakeHost();
  router.replace.mockReset();
  router.push.mockReset();
  setStoredToken('accessToken', 'a1', 86400);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  host.uninstall();
  vi.unstubAllGlobals();
});

function openAs(role: UserRole, script: Record<string, FakeAnswer[]> = {}) {
  const rest = installFakeRest({
    '/api/auth': [{ status: 200, body: { data: viewer(role) } }],
    [FIRST_PAGE]: users([ME, PENDING, APPROVED, OTHER_ADMIN]),
    '/api/admin/dashboard/stats': stats({ totalUsers: 2, approvedUsers: 1, pendingUsers: 1, totalCreditsAllocated: 10, totalCreditsUsed: 4 }),
    '/api/admin/affiliations': AFFILIATIONS,
    ...script,
  });
  render(<AdminPage />);
  return rest;
}

const rowOf = (email: string) => document.querySelector<HTMLElement>(`[data-user-row="${email}"]`);
const listedEmails = () => [...document.querySelectorAll('[data-user-row]')].map((r) => r.getAttribute('data-user-row'));
const statNumbers = () => [...document.querySelectorAll('[data-stat-value]')].map((e) => e.textContent);

async function shown() {
  await waitFor(() => expect(rowOf(APPROVED.email)).not.toBeNull());
}

type Action = 'approve' | 'revoke' | 'revoke an admin' | 'add credits' | 'subtract credits' | 'change role' | 'change affiliation' | 'export';

/** What the page offers the signed-in role; nothing when the route guard sends it away. */
async function offeredTo(role: UserRole): Promise<Set<Action>> {
  const rest = openAs(role);
  if (role === 'user') {
    await waitFor(() => expect(router.replace).toHaveBeenCalledWith('/'));
    expect(rest.seen.filter((r) => r.path.startsWith('/api/admin'))).toEqual([]);
    expect(document.querySelector('[data-admin-dashboard]')).toBeNull();
    return new Set();
  }
  await shown();
  const offered = new Set<Action>();
  const has = (email: string, selector: string) => rowOf(email)?.querySelector(selector) != null;
  if (has(PENDING.email, '[data-action="approve"]')) offered.add('approve');
  if (has(APPROVED.email, '[data-action="revoke"]')) offered.add('revoke');
  if (has(OTHER_ADMIN.email, '[data-action="revoke"]')) offered.add('revoke an admin');
  if (has(APPROVED.email, '[data-action="add-credits"][title="Add credits"]')) offered.add('add credits');
  if (has(APPROVED.email, '[data-action="subtract-credits"][title="Subtract credits"]')) offered.add('subtract credits');
  if (has(APPROVED.email, 'select[data-role-select]')) offered.add('change role');
  if (has(APPROVED.email, 'select[data-affiliation-select]')) offered.add('change affiliation');
  if (document.querySelector('[data-admin-export]')) offered.add('export');
  return offered;
}

describe('what each role is offered', () => {
  const table: Array<[Action, boolean, boolean, boolean]> = [
    //                          user   admin  super_admin
    ['approve',                 false, true,  true],
    ['revoke',                  false, true,  true],
    ['revoke an admin',         false, false, false],
    ['add credits',             false, true,  true],
    ['subtract credits',        false, true,  true],
    ['change role',             false, false, true],
    ['change affiliation',      false, false, true],
    ['export',                  false, true,  true],
  ];
  it.each<[UserRole, number]>([['user', 1], ['admin', 2], ['super_admin', 3]])('%s', async (role, column) => {
    const offered = await offeredTo(role);
    const expected = table.filter((line) => line[column]).map((line) => line[0]);
    expect([...offered].sort()).toEqual(expected.sort());
  });

  it('an admin sees affiliations as text ("N/A" when none); a super admin chooses among the active ones', async () => {
    openAs('admin', { [FIRST_PAGE]: users([ME, row('none@example.test', { affiliation: null }), APPROVED]) });
    await shown();
    expect(rowOf('none@example.test')!.querySelector('[data-cell="affiliation"]')!.textContent).toBe('N/A');
    cleanup();
    openAs('super_admin', { [FIRST_PAGE]: users([ME, row('none@example.test', { affiliation: null }), APPROVED]) });
    await waitFor(() => expect(rowOf(APPROVED.email)!.querySelectorAll('option').length).toBeGreaterThan(1));
    const options = (email: string) => [...rowOf(email)!.querySelectorAll('[data-affiliation-select] option')].map((o) => o.textContent);
    expect(options(APPROVED.email)).toEqual(['Uni', 'Second']);
    expect(options('none@example.test')).toEqual(['others', 'Uni', 'Second']);
    expect(rowOf('none@example.test')!.querySelector<HTMLSelectElement>('[data-affiliation-select]')!.value).toBe('others');
  });

  it('a failed affiliation load leaves only the row\'s own affiliation to show', async () => {
    openAs('super_admin', { '/api/admin/affiliations': [{ status: 500 }] });
    await shown();
    await waitFor(() => expect(console.error).toHaveBeenCalledWith('Failed to fetch affiliations:', expect.any(Error)));
    const options = [...rowOf(APPROVED.email)!.querySelectorAll('[data-affiliation-select] option')].map((o) => o.textContent);
    expect(options).toEqual(['Uni']);
  });
});

describe('the list', () => {
  it('shows the administrator\'s own account apart, not in the table', async () => {
    openAs('admin');
    await shown();
    expect(listedEmails()).toEqual([PENDING.email, APPROVED.email, OTHER_ADMIN.email]);
    const own = document.querySelector<HTMLElement>('[data-own-account]')!;
    expect(within(own).getByText('N/A')).toBeTruthy();
    expect(within(own).getByText('7/50')).toBeTruthy();
  });

  it('typing a search on page 3 returns to page 1 and lists its rows', async () => {
    const rest = openAs('admin', {
      [FIRST_PAGE]: users([ME, APPROVED], 3),
      '/api/admin/users?page=2&limit=20': users([row('p2@example.test')], 3),
      '/api/admin/users?page=3&limit=20': users([row('p3@example.test')], 3),
      '/api/admin/users?page=1&limit=20&search=k': users([row('kim@example.test')], 2),
      '/api/admin/users?page=1&limit=20&search=ki': users([row('kim@example.test'), row('kiwi@example.test')], 1),
    });
    await shown();
    expect(screen.getByText('3페이지 중 1페이지')).toBeTruthy();
    expect(screen.getByText('이전').closest('button')!.disabled).toBe(true);
    fireEvent.click(screen.getByText('다음'));
    await waitFor(() => expect(rowOf('p2@example.test')).not.toBeNull());
    fireEvent.click(screen.getByText('다음'));
    await waitFor(() => expect(rowOf('p3@example.test')).not.toBeNull());
    expect(screen.getByText('다음').closest('button')!.disabled).toBe(true);

    const search = screen.getByPlaceholderText('사용자 검색...');
    fireEvent.change(search, { target: { value: 'k' } });
    await waitFor(() => expect(listedEmails()).toEqual(['kim@example.test']));
    expect(screen.getByText('2페이지 중 1페이지')).toBeTruthy();
    // Every keystroke loads at once.
    fireEvent.change(search, { target: { value: 'ki' } });
    await waitFor(() => expect(listedEmails()).toEqual(['kim@example.test', 'kiwi@example.test']));
    expect(document.querySelector('[data-admin-pagination]')).toBeNull();
    const loads = rest.seen.filter((r) => r.path.startsWith('/api/admin/users?')).map((r) => r.path);
    expect(loads.slice(-2)).toEqual(['/api/admin/users?page=1&limit=20&search=k', '/api/admin/users?page=1&limit=20&search=ki']);
  });

  it('moves back onto the last page when its page empties, and steps back from there page by page', async () => {
    const last = row('last@example.test', { is_approved: false });
    openAs('admin', {
      [FIRST_PAGE]: [...users([ME, APPROVED], 3), ...users([ME, APPROVED], 2)],
      '/api/admin/users?page=2&limit=20': [...users([row('p2@example.test')], 3), ...users([row('p2@example.test')], 2)],
      // Approving the only row of page 3 leaves two pages.
      '/api/admin/users?page=3&limit=20': [...users([last], 3), ...users([], 2)],
      '/api/admin/users/last/approve': [{ status: 200, body: {} }],
    });
    await shown();
    fireEvent.click(screen.getByText('다음'));
    await waitFor(() => expect(rowOf('p2@example.test')).not.toBeNull());
    fireEvent.click(screen.getByText('다음'));
    await waitFor(() => expect(rowOf(last.email)).not.toBeNull());
    expect(screen.getByText('3페이지 중 3페이지')).toBeTruthy();

    fireEvent.click(rowOf(last.email)!.querySelector('[data-action="approve"]')!);
    await waitFor(() => expect(listedEmails()).toEqual(['p2@example.test']));
    expect(document.querySelector('[data-admin-page]')!.textContent).toBe('2페이지 중 2페이지');
    expect(screen.getByText('다음').closest('button')!.disabled).toBe(true);

    fireEvent.click(screen.getByText('이전'));
    await waitFor(() => expect(listedEmails()).toEqual([APPROVED.email]));
    expect(document.querySelector('[data-admin-page]')!.textContent).toBe('2페이지 중 1페이지');
  });

  it.each<[string, string]>([['approved', 'true'], ['pending', 'false']])('the %s filter asks for is_approved=%s from page 1', async (filter, value) => {
    const path = `/api/admin/users?page=1&limit=20&is_approved=${value}`;
    const rest = openAs('admin', { [path]: users([row('filtered@example.test')]) });
    await shown();
    fireEvent.click(document.querySelector(`[data-admin-filter="${filter}"]`)!);
    await waitFor(() => expect(listedEmails()).toEqual(['filtered@example.test']));
    expect(rest.seen.some((r) => r.path === path)).toBe(true);
  });

  it('keeps the rows of the load started last when an older one answers later', async () => {
    const rest = openAs('admin', {
      '/api/admin/users?page=1&limit=20&search=x': [{ hold: true, status: 200, body: { data: [row('old@example.test')], pagination: { totalPages: 1 } } }],
      '/api/admin/users?page=1&limit=20&search=xy': users([row('new@example.test')]),
    });
    await shown();
    const search = screen.getByPlaceholderText('사용자 검색...');
    fireEvent.change(search, { target: { value: 'x' } });
    await waitFor(() => expect(screen.getByText('로딩 중...')).toBeTruthy());
    expect(screen.getByText('CSV 내보내기').closest('button')!.disabled).toBe(true);
    fireEvent.change(search, { target: { value: 'xy' } });
    await waitFor(() => expect(listedEmails()).toEqual(['new@example.test']));
    await act(async () => rest.releaseAll());
    await waitFor(() => expect(rest.seen.filter((r) => r.path === '/api/admin/dashboard/stats').length).toBeGreaterThan(1));
    expect(listedEmails()).toEqual(['new@example.test']);
  });

  it('keeps the rows it had when a reload fails, and says so when none match', async () => {
    openAs('admin', { '/api/admin/users?page=1&limit=20&search=z': [{ status: 500 }], '/api/admin/users?page=1&limit=20&search=zz': users([ME]) });
    await shown();
    fireEvent.change(screen.getByPlaceholderText('사용자 검색...'), { target: { value: 'z' } });
    await waitFor(() => expect(console.error).toHaveBeenCalledWith('Failed to fetch users:', expect.any(Error)));
    await waitFor(() => expect(screen.queryByText('로딩 중...')).toBeNull());
    expect(listedEmails()).toEqual([PENDING.email, APPROVED.email, OTHER_ADMIN.email]);
    fireEvent.change(screen.getByPlaceholderText('사용자 검색...'), { target: { value: 'zz' } });
    await waitFor(() => expect(screen.getByText('사용자를 찾을 수 없습니다')).toBeTruthy());
  });
});

describe('the statistics', () => {
  // The fallback counts the listed accounts of role "user": PENDING (0/0) and APPROVED (4/10).
  const counted = ['2', '1', '1', '10', '4'];
  it.each<[string, FakeAnswer[], string[]]>([
    ['as the service gives them', stats({ totalUsers: 9, approvedUsers: 5, pendingUsers: 4, totalCreditsAllocated: 900, totalCreditsUsed: 80 }), ['9', '5', '4', '900', '80']],
    ['counted from the rows when the service says 0 users', stats({ totalUsers: 0, approvedUsers: 0, pendingUsers: 0, totalCreditsAllocated: 0, totalCreditsUsed: 0 }), counted],
    ['counted from the rows when the request fails', [{ status: 503 }], counted],
  ])('%s', async (_name, answer, expected) => {
    openAs('admin', { '/api/admin/dashboard/stats': answer });
    await waitFor(() => expect(statNumbers()).toEqual(expected));
  });

  it('are all 0 when they fail and no rows are loaded', async () => {
    openAs('admin', { [FIRST_PAGE]: users([]), '/api/admin/dashboard/stats': [{ fail: 'Failed to fetch' }] });
    await waitFor(() => expect(statNumbers()).toEqual(['0', '0', '0', '0', '0']));
    expect(screen.getByText('사용자를 찾을 수 없습니다')).toBeTruthy();
  });
});

describe('the actions from the table', () => {
  it('approving reloads the users and the statistics', async () => {
    const rest = openAs('admin', { '/api/admin/users/pending/approve': [{ status: 200, body: {} }] });
    await shown();
    await waitFor(() => expect(rest.to('/api/admin/dashboard/stats').length).toBe(1));
    const before = rest.to(FIRST_PAGE).length;
    fireEvent.click(rowOf(PENDING.email)!.querySelector('[data-action="approve"]')!);
    await waitFor(() => expect(rest.to(FIRST_PAGE).length).toBe(before + 1));
    await waitFor(() => expect(rest.to('/api/admin/dashboard/stats').length).toBe(2));
    const [patch] = rest.to('/api/admin/users/pending/approve');
    expect([patch.method, JSON.parse(patch.body!), patch.headers.authorization]).toEqual(['PATCH', { approved: true }, 'Bearer a1']);
  });

  it('adding credits prompts, posts the number and alerts', async () => {
    const rest = openAs('admin', { '/api/admin/users/approved/credits': [{ status: 200, body: { success: true } }] });
    await shown();
    vi.spyOn(window, 'prompt').mockReturnValue('15');
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    fireEvent.click(rowOf(APPROVED.email)!.querySelector('[data-action="add-credits"]')!);
    await waitFor(() => expect(alert).toHaveBeenCalledWith('Credits added successfully'));
    expect(window.prompt).toHaveBeenCalledWith('Enter the number of credits to add:');
    expect(JSON.parse(rest.to('/api/admin/users/approved/credits')[0].body!)).toEqual({ credits: 15, operation: 'add' });
  });

  it('a super admin\'s role choice sends the role with the domain typed', async () => {
    const rest = openAs('super_admin', { '/api/admin/users/approved/role': [{ status: 200 }] });
    await shown();
    vi.spyOn(window, 'prompt').mockReturnValue('uni.example');
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    fireEvent.change(rowOf(APPROVED.email)!.querySelector('[data-role-select]')!, { target: { value: 'admin' } });
    await waitFor(() => expect(alert).toHaveBeenCalledWith('User role updated successfully'));
    expect(JSON.parse(rest.to('/api/admin/users/approved/role')[0].body!)).toEqual({ role: 'admin', managed_domain: 'uni.example' });
  });

  it('the logo goes home and Logout signs out to "/login"', async () => {
    openAs('admin');
    await shown();
    fireEvent.click(document.querySelector('[data-admin-home]')!);
    expect(router.push).toHaveBeenLastCalledWith('/');
    fireEvent.click(document.querySelector('[data-admin-logout]')!);
    expect(router.push).toHaveBeenLastCalledWith('/login');
    expect(host.calls.some((c) => c.command === 'plugin:protected-store|remove')).toBe(true);
  });
});
