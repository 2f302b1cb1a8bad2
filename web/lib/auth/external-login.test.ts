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
    fake = installFakeHost({ begin_external_auth: () => ((listenersWhenCalled = fake.listenerCount('auth-callback')), null) });
    const done = vi.fn();
    const unlisten = await startExternalLogin(done);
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
  });

  it('removes its subscription and passes the failure on when the host cannot open the endpoint', async () => {
    fake = installFakeHost({ begin_external_auth: { error: 'Address already in use' } });
    await expect(startExternalLogin(() => {})).rejects.toBe('Address already in use');
    expect(fake.listenerCount('auth-callback')).toBe(0);
  });
});
