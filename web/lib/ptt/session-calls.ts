// The media server's calls on a running backend session: the talk key's press and release, and
// live setting changes (the interpreter voice). Answers are reduced to success or failure.
import type { FetchLike } from '@/lib/media-server/client';
import { mediaServerPaths } from '@/lib/media-server/paths';

export type { FetchLike };
export type PushToTalkAction = 'start' | 'stop';

export interface SessionCallsOptions {
  /** The WebRTC server base, read at each call. */
  base: () => string;
  fetch?: FetchLike;
}

const JSON_HEADERS = { 'Content-Type': 'application/json' };

function doFetch(options: SessionCallsOptions): FetchLike {
  return options.fetch ?? ((input, init) => fetch(input, init));
}

export function sendPushToTalk(
  options: SessionCallsOptions,
  backendSessionId: string | null | undefined,
  action: PushToTalkAction,
): Promise<boolean> {
  if (!backendSessionId) {
    console.warn('[PTT] No active session');
    return Promise.resolve(false);
  }
  console.log('[PTT] →', action);
  // keep-alive, so that a release still goes out while the page is closing
  return doFetch(options)(options.base() + mediaServerPaths.pushToTalk(backendSessionId), {
    method: 'POST',
    headers: JSON_HEADERS,
    body: JSON.stringify({ action }),
    keepalive: true,
  }).then(
    (response) => {
      if (!response.ok) console.warn('[PTT] HTTP', response.status);
      return response.ok;
    },
    (error: unknown) => {
      console.warn('[PTT] fetch failed:', error);
      return false;
    },
  );
}

export type SessionSource = 'mic' | 'desktop';

const SETTINGS_LOG: Record<SessionSource, string> = { mic: '[Session]', desktop: '[Desktop Session]' };

export async function updateSettings(
  options: SessionCallsOptions,
  source: SessionSource,
  backendSessionId: string | null | undefined,
  body: Record<string, unknown>,
): Promise<boolean> {
  const tag = SETTINGS_LOG[source];
  if (!backendSessionId) {
    console.log(`${tag} No active session to update`);
    return false;
  }
  try {
    const response = await doFetch(options)(options.base() + mediaServerPaths.settings(backendSessionId), {
      method: 'PUT',
      headers: JSON_HEADERS,
      body: JSON.stringify(body),
    });
    if (response.ok) return true;
    console.error(`${tag} Failed to update settings:`, await response.text().catch(() => ''));
    return false;
  } catch (error) {
    console.error(`${tag} Update error:`, error);
    return false;
  }
}
