import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { listenToStorageNotices, resetStorageNoticesForTests } from '@/lib/storage-notices/storage-notices';
import {
  clearTokens, getStoredToken, isLoggedIn, loadStoredTokens, resetTokenMemoryForTests, setStoredToken,
} from './token-store';

afterEach(() => {
  vi.useRealTimers();
});

describe('inside the desktop shell', () => {
  let host: FakeHost;
  let stored: Record<string, string>;
  beforeEach(() => {
    resetTokenMemoryForTests();
    stored = {};
    host = installFakeHost({
      'plugin:protected-store|read': (args) => stored[(args as { key: string }).key] ?? null,
      'plugin:protected-store|write': (args) => {
        const { key, value } = args as { key: string; value: string };
        stored[key] = value;
        return null;
      },
      'plugin:protected-store|remove': (args) => {
        delete stored[(args as { key: string }).key];
        return null;
      },
    });
  });
  afterEach(() => host.uninstall());

  it('reads synchronously what the host held before the page started, once loaded', async () => {
    stored = { cookie_accessToken: 'a1', cookie_refreshToken: 'r1', cookie_refreshToken_exp: String(Date.now() + 60_000) };
    expect(getStoredToken('accessToken')).toBeUndefined();
    await loadStoredTokens();
    expect(getStoredToken('accessToken')).toBe('a1');
    expect(getStoredToken('refreshToken')).toBe('r1');
    expect(isLoggedIn()).toBe(true);
  });

  it('keeps the tokens out of local storage and writes token and expiry to the host', () => {
    vi.useFakeTimers({ now: 1000 });
    setStoredToken('accessToken', 'a1', 86400);
    setStoredToken('refreshToken', 'r1');
    expect(stored).toEqual({ cookie_accessToken: 'a1', cookie_accessToken_exp: String(1000 + 86400 * 1000), cookie_refreshToken: 'r1' });
    expect(JSON.stringify({ ...localStorage })).not.toContain('a1');
    expect(document.cookie).toBe('');
  });

  it('does not let a slow load bring back a token removed meanwhile', async () => {
    stored = { cookie_accessToken: 'old' };
    const loading = loadStoredTokens();
    clearTokens();
    await loading;
    expect(getStoredToken('accessToken')).toBeUndefined();
    expect(stored).toEqual({});
  });

  it('an expiry in the past removes both entries on the first read', async () => {
    stored = { cookie_accessToken: 'a1', cookie_accessToken_exp: '1000' };
    await loadStoredTokens();
    vi.useFakeTimers({ now: 1001 });
    expect(getStoredToken('accessToken')).toBeUndefined();
    expect(stored).toEqual({});
    expect(isLoggedIn()).toBe(false);
  });

  it('a token at its exact expiry instant is still valid', async () => {
    stored = { cookie_accessToken: 'a1', cookie_accessToken_exp: '1000' };
    await loadStoredTokens();
    vi.useFakeTimers({ now: 1000 });
    expect(getStoredToken('accessToken')).toBe('a1');
  });

  it('a failing host store leaves the page signed out instead of breaking it', async () => {
    host.uninstall();
    resetTokenMemoryForTests();
    host = installFakeHost({
      'plugin:protected-store|read': { error: 'protected store: read cookie_accessToken failed: no keyring' },
      'plugin:protected-store|write': { error: 'protected store: write cookie_accessToken failed: no keyring' },
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    resetStorageNoticesForTests();
    const told: string[] = [];
    listenToStorageNotices((notice) => told.push(notice));
    await loadStoredTokens();
    expect(isLoggedIn()).toBe(false);
    expect(warn).toHaveBeenCalled();
    // The user learns once that the sign-in is not kept; the sign-in's refused writes add nothing.
    setStoredToken('accessToken', 'a1');
    await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(5));
    expect(getStoredToken('accessToken')).toBe('a1');
    expect(told).toEqual(['lcSignInNotKept']);
  });
});

describe('in a browser', () => {
  it('sets one Secure, SameSite=Strict cookie per token with path "/" and the lifetime', () => {
    const writes: string[] = [];
    vi.spyOn(document, 'cookie', 'set').mockImplementation((v: string) => {
      writes.push(v);
    });
    setStoredToken('accessToken', 'a1', 86400);
    clearTokens();
    expect(writes).toEqual([
      'accessToken=a1; Max-Age=86400; Path=/; Secure; SameSite=Strict',
      'accessToken=; Max-Age=-1; Path=/; Secure; SameSite=Strict',
      'refreshToken=; Max-Age=-1; Path=/; Secure; SameSite=Strict',
    ]);
  });

  it('reads the cookie value', () => {
    vi.spyOn(document, 'cookie', 'get').mockReturnValue('other=1; refreshToken=r%201');
    expect(getStoredToken('refreshToken')).toBe('r 1');
    expect(getStoredToken('accessToken')).toBeUndefined();
    expect(isLoggedIn()).toBe(true);
  });
});
