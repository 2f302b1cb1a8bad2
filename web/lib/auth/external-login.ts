// The page's half of the browser sign-in: subscribe to the host's "auth-callback", then ask the
// host to open the endpoint and the website's sign-in page. The tokens of every callback go to
// the token store.
import { accessTokenMaxAge, authWebBase, refreshTokenMaxAge } from '@/lib/config/app-config';
import { invokeCommand, listen, type Unlisten } from '@/lib/host';
import { setStoredToken } from './token-store';

/**
 * Resolves with the function that removes the subscription once the host has opened the
 * endpoint; when it could not, the subscription is removed and the failure passed on.
 */
export async function startExternalLogin(done: () => void): Promise<Unlisten> {
  const unlisten = await listen('auth-callback', (e) => {
    const { access, refresh } = (e.payload ?? {}) as { access?: unknown; refresh?: unknown };
    if (typeof access === 'string' && access !== '') setStoredToken('accessToken', access, accessTokenMaxAge);
    if (typeof refresh === 'string' && refresh !== '') setStoredToken('refreshToken', refresh, refreshTokenMaxAge);
    done();
  });
  try {
    await invokeCommand('begin_external_auth', { baseUrl: authWebBase });
  } catch (error) {
    await unlisten().catch(() => {});
    throw error;
  }
  return unlisten;
}
