import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { listenToStorageNotices, resetStorageNoticesForTests } from '@/lib/storage-notices/storage-notices';
import {
  clearTokens, getStoredToken, isLoggedIn, loadStoredTokens, resetTokenMemoryForTests, setStoredToken, subscribeStoredTokens,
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

describe('a keyring that answers only after the first screen', () => {
  const ANSWERED = 'protected-store-answered';
  let host: FakeHost;
  let stored: Record<string, string>;
  let answering: boolean;
  const keyring = (act: (key: string, value?: string) => unknown) => (args: unknown) => {
    const { key, value } = args as { key: string; value?: string };
    if (!answering) throw new Error(`protected store: ${key} failed: the keyring did not answer within 10 s`);
    return act(key, value);
  };
  beforeEach(() => {
    resetTokenMemoryForTests();
    resetStorageNoticesForTests();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    stored = { cookie_accessToken: 'stored-a', cookie_refreshToken: 'stored-r' };
    answering = false;
    host = installFakeHost({
      'plugin:protected-store|read': keyring((key) => stored[key] ?? null),
      'plugin:protected-store|write': keyring((key, value) => {
        stored[key] = value!;
        return null;
      }),
      'plugin:protected-store|remove': keyring((key) => {
        delete stored[key];
        return null;
      }),
    });
  });
  afterEach(() => {
    host.uninstall();
    vi.restoreAllMocks();
  });
  const settled = () => new Promise((resolve) => setTimeout(resolve, 0));
  async function keyringAnswers() {
    answering = true;
    host.emit(ANSWERED, null);
    await settled();
  }

  it('the stored sign-in is read when it answers, also after the sign-out that the unread store caused', async () => {
    await loadStoredTokens();
    expect(isLoggedIn()).toBe(false);
    expect(host.listenerCount(ANSWERED)).toBe(1);
    // The user load cannot find a token and signs out; the keyring refuses the removals.
    clearTokens();
    await settled();
    const heard = vi.fn(() => getStoredToken('accessToken'));
    subscribeStoredTokens(heard);
    await keyringAnswers();
    expect(heard).toHaveReturnedWith('stored-a');
    expect([getStoredToken('accessToken'), getStoredToken('refreshToken')]).toEqual(['stored-a', 'stored-r']);
    expect(stored).toEqual({ cookie_accessToken: 'stored-a', cookie_refreshToken: 'stored-r' });
  });

  it('a sign-in made meanwhile is written when it answers, and what it holds does not replace it', async () => {
    vi.useFakeTimers({ now: 1000, toFake: ['Date'] });
    await loadStoredTokens();
    setStoredToken('accessToken', 'new-a', 60);
    await settled();
    expect(stored.cookie_accessToken).toBe('stored-a');
    await keyringAnswers();
    expect(stored).toEqual({ cookie_accessToken: 'new-a', cookie_accessToken_exp: String(1000 + 60_000), cookie_refreshToken: 'stored-r' });
    expect([getStoredToken('accessToken'), getStoredToken('refreshToken')]).toEqual(['new-a', 'stored-r']);
  });

  it('a sign-out after a sign-in made meanwhile removes the stored sign-in when it answers', async () => {
    await loadStoredTokens();
    setStoredToken('accessToken', 'new-a');
    setStoredToken('refreshToken', 'new-r');
    clearTokens();
    await settled();
    await keyringAnswers();
    expect(stored).toEqual({});
    expect(isLoggedIn()).toBe(false);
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
