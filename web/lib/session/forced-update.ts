// The forced-update gate: once at mount in the desktop app, the media server's minimum version
// against the app's own. Any failure leaves recording allowed.
import type { FetchLike } from '@/lib/media-server/client';
import { mediaServerPaths } from '@/lib/media-server/paths';
import { isVersionLower } from './version';

export interface ForcedUpdateInputs {
  base: string;
  getAppVersion: () => Promise<string>;
  fetch?: FetchLike;
}

async function fetchMinVersion(base: string, doFetch: FetchLike): Promise<string | null> {
  const response = await doFetch(base + mediaServerPaths.minVersion, { method: 'GET' });
  if (!response.ok) return null;
  const body = (await response.json()) as { minVersion?: unknown } | null;
  return typeof body?.minVersion === 'string' && body.minVersion !== '' ? body.minVersion : null;
}

/** The minimum version when the app is older than it, else null. */
export async function requiredMinVersion(inputs: ForcedUpdateInputs): Promise<{ minVersion: string | null; appVersion: string | null }> {
  const doFetch: FetchLike = inputs.fetch ?? ((input, init) => fetch(input, init));
  const [minVersion, appVersion] = await Promise.all([
    fetchMinVersion(inputs.base, doFetch).catch(() => null),
    inputs.getAppVersion().catch(() => null),
  ]);
  const lower = minVersion !== null && appVersion !== null && isVersionLower(appVersion, minVersion);
  return { minVersion: lower ? minVersion : null, appVersion };
}
