import type { SessionSnapshot, SessionSource } from '@/lib/session';

/**
 * The backend session a call of a source goes to: that source's own, asked by source, so that a
 * press never reaches the computer sound's session while the microphone's is not known yet.
 * Before the recording is connected a press has no session.
 */
export function backendSessionOf(
  snapshot: Pick<SessionSnapshot, 'phase' | 'startedSources'>,
  idOf: (source: SessionSource) => string | null,
  source: SessionSource,
): string | null {
  if (snapshot.phase !== 'recording' || !snapshot.startedSources[source]) return null;
  return idOf(source);
}
