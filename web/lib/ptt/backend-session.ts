import type { SessionSnapshot, SessionSource } from '@/lib/session';

/**
 * The backend session of a source. The engine lists the ids of a recording with the
 * microphone's first; before the recording is connected a press has no session yet.
 */
export function backendSessionOf(
  snapshot: Pick<SessionSnapshot, 'phase' | 'startedSources'>,
  ids: readonly string[],
  source: SessionSource,
): string | null {
  if (snapshot.phase !== 'recording') return null;
  const { mic, desktop } = snapshot.startedSources;
  if (source === 'mic') return mic ? ids[0] ?? null : null;
  return desktop ? ids[mic ? 1 : 0] ?? null : null;
}
