// The page's half of the browser sign-in: subscribe to the host's "auth-callback", then ask the
// host to open the endpoint and the website's sign-in page. The tokens of every callback go to
// the token store.
import { accessTokenMaxAge, authWebBase, refreshTokenMaxAge } from '@/lib/config/app-config';
import { invokeCommand, listen, type Unlisten } from '@/lib/host';
import { setStoredToken } from './token-store';
import { ignoreError } from '@/lib/errors/ignore-error';

export interface ExternalLogin {
  /** Ends the page's part: neither a callback nor a browser failure is heard any more. */
  unlisten: Unlisten;
  /** The sign-in page's address, for the user to open by hand. */
  url: string;
}

/**
 * Resolves once the host has opened the endpoint; when it could not, the subscriptions are
 * removed and the failure passed on. `browserFailed` hears that the browser did not start; the
 * endpoint still waits for the address opened by hand.
 */
export async function startExternalLogin(done: () => void, browserFailed: (reason: string) => void = () => {}): Promise<ExternalLogin> {
  const unlistens = await Promise.all([
    listen('auth-callback', (e) => {
      const { access, refresh } = (e.payload ?? {}) as { access?: unknown; refresh?: unknown };
      if (typeof access === 'string' && access !== '') setStoredToken('accessToken', access, accessTokenMaxAge);
      if (typeof refresh === 'string' && refresh !== '') setStoredToken('refreshToken', refresh, refreshTokenMaxAge);
      done();
    }),
    listen('auth-browser-failed', (e) => {
      const reason = (e.payload as { reason?: unknown } | null)?.reason;
      browserFailed(typeof reason === 'string' ? reason : '');
    }),
  ]);
  const unlisten: Unlisten = async () => {
    await Promise.all(unlistens.map((u) => u()));
  };
  try {
    const answer = await invokeCommand('begin_external_auth', { baseUrl: authWebBase });
    const url = typeof answer?.url === 'string' ? answer.url : '';
    return { unlisten, url };
  } catch (error) {
    await unlisten().catch((error) => ignoreError('the sign-in failed with its own error: a listener already gone needs no removal', error));
    throw error;
  }
}
