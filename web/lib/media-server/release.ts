// Releasing server sessions after a stop or a failed start. Both run in the background and
// only log their failures under the caller's text.
import { jsonOf, type MediaServerClient } from './client';

/** Closes every track of the SFU session, with force. */
export async function releaseSfuSession(client: MediaServerClient, sfuSessionId: string, failureLog: string): Promise<void> {
  try {
    const session = await client.readSession(sfuSessionId);
    if (!session.ok) return;
    const tracks = (await jsonOf(session)).tracks;
    const mids = (Array.isArray(tracks) ? tracks : [])
      .map((track) => (track as { mid?: unknown } | null)?.mid)
      .filter((mid): mid is string => typeof mid === 'string' && mid !== '');
    if (mids.length === 0) return;
    const closed = await client.closeTracks(sfuSessionId, mids);
    if (!closed.ok) console.error(failureLog, `tracks/close answered ${closed.status}`);
  } catch (error) {
    console.error(failureLog, error);
  }
}

/** Answers whether the request reached the server (whatever it answered). `at`: the session's base, when not the current one. */
export async function releaseBackendSession(
  client: MediaServerClient,
  backendSessionId: string,
  failureLog: string,
  at?: string,
): Promise<boolean> {
  try {
    const released = await client.cleanup(backendSessionId, at);
    if (!released.ok) console.error(failureLog, `cleanup answered ${released.status}`);
    return true;
  } catch (error) {
    console.error(failureLog, error);
    return false;
  }
}
