import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { getStoredToken, isLoggedIn, resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';

const router = vi.hoisted(() => ({ replace: vi.fn(), push: vi.fn() }));
vi.mock('next/navigation', () => ({ useRouter: () => router }));

import { AuthGuard, type AuthGuardProps } from './AuthGuard';

const user = (role: UserProfile['role'], is_approved: boolean): UserProfile => ({
  role, is_approved, email: 'u@example.test', name: 'U', picture: [], affiliation: '', can_broadcast: false,
});

let host: FakeHost;
beforeEach(() => {
  resetTokenMemoryForTests();
  host = installFakeHost();
  router.replace.mockReset();
  setStoredToken('accessToken', 'a1', 86400);
});
afterEach(() => {
  cleanup();
  host.uninstall();
  vi.unstubAllGlobals();
});

async function settle(props: Omit<AuthGuardProps, 'children'>): Promise<'children' | string> {
  render(<AuthGuard {...props}><p>inside</p></AuthGuard>);
  // While the user loads, the loading view shows.
  if (!props.userData) expect(screen.getByRole('status')).toBeTruthy();
  await waitFor(() => expect(screen.queryByText('inside') !== null || router.replace.mock.calls.length > 0).toBe(true));
  return screen.queryByText('inside') ? 'children' : router.replace.mock.calls[0][0];
}

describe('AuthGuard sends each user where the flags allow', () => {
  type Flags = Pick<AuthGuardProps, 'requireApproval' | 'requireAdmin' | 'requireSuperAdmin'>;
  const cases: Array<[string, UserProfile, Flags, string]> = [
    ['approved user, defaults', user('user', true), {}, 'children'],
    ['unapproved user, defaults', user('user', false), {}, '/pending-approval'],
    ['unapproved user, approval not required', user('user', false), { requireApproval: false }, 'children'],
    ['unapproved admin is not held back', user('admin', false), {}, 'children'],
    ['user on an admin page', user('user', true), { requireAdmin: true }, '/'],
    ['unapproved user on an admin page goes home, not to approval', user('user', false), { requireAdmin: true }, '/'],
    ['admin on an admin page', user('admin', true), { requireAdmin: true }, 'children'],
    ['super admin on an admin page', user('super_admin', true), { requireAdmin: true }, 'children'],
    ['admin on a super-admin page', user('admin', true), { requireSuperAdmin: true }, '/'],
    ['super admin on a super-admin page', user('super_admin', false), { requireSuperAdmin: true }, 'children'],
  ];

  it.each(cases)('%s (loaded)', async (_name, profile, flags, expected) => {
    const rest = installFakeRest({ '/api/auth': [{ status: 200, body: { data: profile } }] });
    const onUserDataFetch = vi.fn();
    expect(await settle({ ...flags, onUserDataFetch })).toBe(expected);
    expect(onUserDataFetch).toHaveBeenCalledExactlyOnceWith(profile);
    expect(rest.seen[0].headers.authorization).toBe('Bearer a1');
  });

  it.each(cases)('%s (given)', async (_name, profile, flags, expected) => {
    const rest = installFakeRest({});
    const onUserDataFetch = vi.fn();
    expect(await settle({ ...flags, userData: profile, onUserDataFetch })).toBe(expected);
    expect(rest.seen).toHaveLength(0);
    expect(onUserDataFetch).not.toHaveBeenCalled();
  });
});

describe('AuthGuard signs the user out when the load fails', () => {
  const cases: Array<[string, Record<string, FakeAnswer[]>, boolean]> = [
    ['an error status', { '/api/auth': [{ status: 500 }] }, true],
    ['a network failure', { '/api/auth': [{ fail: 'Failed to fetch' }] }, true],
    ['an answer without a user', { '/api/auth': [{ status: 200, body: {} }] }, true],
    ['a refused renewal (AuthError, not logged)', { '/api/auth': [{ status: 401 }], '/api/auth/refresh-token': [{ status: 401 }] }, false],
  ];
  it.each(cases)('%s', async (_name, script, logged) => {
    setStoredToken('refreshToken', 'r1', 604800);
    installFakeRest(script);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    // The owner beside the guard learns of the sign-out before the page changes.
    const pageChangesBefore: number[] = [];
    const onLeaveForLogin = () => void pageChangesBefore.push(router.replace.mock.calls.length);
    expect(await settle({ onLeaveForLogin })).toBe('/login');
    expect(pageChangesBefore).toEqual([0]);
    expect(isLoggedIn()).toBe(false);
    expect(getStoredToken('refreshToken')).toBeUndefined();
    expect(errors.mock.calls.some((c) => c[0] === 'Auth check failed:')).toBe(logged);
  });
});
