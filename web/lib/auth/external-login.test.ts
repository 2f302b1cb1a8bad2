import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authWebBase } from '@/lib/config/app-config';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { startExternalLogin } from './external-login';
import { getStoredToken, resetTokenMemoryForTests } from './token-store';

let fake: FakeHost;
beforeEach(() => resetTokenMemoryForTests());
afterEach(() => fake?.uninstall());

describe('startExternalLogin', () => {
  it('subscribes before it asks the host, then stores the tokens of every callback', async () => {
    let listenersWhenCalled = -1;
    fake = installFakeHost({ begin_external_auth: () => ((listenersWhenCalled = fake.listenerCount('auth-callback')), { url: 'https://w.test/desktop-auth?port=1&nonce=2' }) });
    const done = vi.fn();
    const { unlisten, url } = await startExternalLogin(done);
    expect(url).toBe('https://w.test/desktop-auth?port=1&nonce=2');
    expect(listenersWhenCalled).toBe(1);
    expect(fake.calls.map((c) => [c.command, c.args])).toEqual([['begin_external_auth', { baseUrl: authWebBase }]]);

    const before = Date.now();
    fake.emit('auth-callback', { access: 'acc-1', refresh: '' });
    expect(getStoredToken('accessToken')).toBe('acc-1');
    expect(getStoredToken('refreshToken')).toBeUndefined();
    fake.emit('auth-callback', { access: 'acc-2', refresh: 'ref-2' });
    expect([getStoredToken('accessToken'), getStoredToken('refreshToken')]).toEqual(['acc-2', 'ref-2']);
    expect(done).toHaveBeenCalledTimes(2);
    // Lifetimes: one day and seven days.
    const written = Object.fromEntries(
      fake.calls.filter((c) => c.command === 'plugin:protected-store|write').map((c) => {
        const a = c.args as { key: string; value: string };
        return [a.key, a.value];
      }),
    );
    expect(Number(written.cookie_accessToken_exp) - before).toBeGreaterThanOrEqual(86_400_000);
    expect(Number(written.cookie_accessToken_exp) - before).toBeLessThan(86_400_000 + 60_000);
    expect(Number(written.cookie_refreshToken_exp) - before).toBeGreaterThanOrEqual(604_800_000);

    await unlisten();
    expect(fake.listenerCount('auth-callback')).toBe(0);
    expect(fake.listenerCount('auth-browser-failed')).toBe(0);
  });

  it('passes on that the browser did not start, and still takes the callback of the address opened by hand', async () => {
    fake = installFakeHost({ begin_external_auth: { value: { url: 'https://w.test/desktop-auth?port=1&nonce=2' } } });
    const done = vi.fn();
    const failed = vi.fn();
    await startExternalLogin(done, failed);
    fake.emit('auth-browser-failed', { reason: 'xdg-open ended with status 1' });
    expect(failed).toHaveBeenCalledWith('xdg-open ended with status 1');
    fake.emit('auth-callback', { access: 'acc-1', refresh: 'ref-1' });
    expect(done).toHaveBeenCalledTimes(1);
  });

  it('removes its subscription and passes the failure on when the host cannot open the endpoint', async () => {
    fake = installFakeHost({ begin_external_auth: { error: 'Address already in use' } });
    await expect(startExternalLogin(() => {})).rejects.toBe('Address already in use');
    expect(fake.listenerCount('auth-callback')).toBe(0);
    expect(fake.listenerCount('auth-browser-failed')).toBe(0);
  });
});
