import { appConfig } from '@/lib/config/app-config';
import { authFetch } from '@/lib/auth/requests';
import { loadStoredTokens } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';

/** GET "/api/auth" with the stored tokens; a non-OK answer is a failure. */
export async function loadUserProfile(): Promise<UserProfile> {
  await loadStoredTokens();
  const response = await authFetch(`${appConfig.api.orvelBaseUrl}/api/auth`);
  if (!response.ok) throw new Error(`HTTP error! status: ${response.status}`);
  const body = (await response.json()) as { data: UserProfile };
  return body.data;
}
