// Releasing what a run holds: its server sessions (each once), the objects of a start that a
// stop superseded (as its pipelines settle), and everything after a failed start.
import { emptyDesktopLive, type DesktopLive } from '@/lib/media-server/desktop-pipeline';
import { emptyMicLive, type MicLive } from '@/lib/media-server/mic-pipeline';
import { releaseBackendSession, releaseSfuSession } from '@/lib/media-server/release';
import type { EngineContext } from './engine-context';
import type { LearnedSessions } from './learned-sessions';
import { runCleanup, stopTracks } from '@/lib/mic-capture/release-capture';
import { nativeFor } from './run-native';
import { failStart, toPhase } from './run-state';

export function closePc(pc: RTCPeerConnection | null): void {
  try {
    pc?.close();
  } catch {
    // already closed
  }
}

/** Per start still under way: releases what its pipelines make once they settle. */
export type LateRelease = (afterStop: Promise<unknown>) => void;

export interface RunRelease {
  releaseSessionsInBackground(live: { sfuSessionId: string | null; backendSessionId: string | null }, sfuLog: string, backendLog: string): void;
  /** Every session the run learned that nobody has released yet. */
  releaseLearned(ids: LearnedSessions, sources?: ReadonlyArray<'desktop' | 'mic'>): void;
  /** A stopped start's late objects: the stop that ended it could not see them. */
  releaseLateDesktop(run: number, live: DesktopLive, ids: LearnedSessions): Promise<void>;
  releaseLateMic(live: MicLive, ids: LearnedSessions): void;
  /** Registers the late release of a start under way. */
  setLateRelease(run: number, release: LateRelease): void;
  /** The start succeeded: nothing of it is late. */
  dropLateRelease(run: number): void;
  /** Runs the late release of `run` (after `afterStop`); `last` forgets it. */
  releaseLateOf(run: number | null, afterStop: Promise<unknown>, last?: boolean): void;
  cleanupFailedStart(run: number): Promise<void>;
}

export function createRunRelease(ctx: EngineContext): RunRelease {
  const { deps, store, mic, desktop } = ctx;
  const released = new Set<string>();
  // Releases what a start's pipelines make once they settle (after the run's stop, for the
  // microphone, whose connection that stop closes itself).
  const lateReleases = new Map<number, LateRelease>();

  function releaseSessionsInBackground(
    live: { sfuSessionId: string | null; backendSessionId: string | null },
    sfuLog: string,
    backendLog: string,
  ): void {
    const { sfuSessionId, backendSessionId } = live;
    if (sfuSessionId && !released.has(sfuSessionId)) {
      released.add(sfuSessionId);
      void releaseSfuSession(deps.client, sfuSessionId, sfuLog);
    }
    if (backendSessionId && !released.has(backendSessionId)) {
      released.add(backendSessionId);
      void releaseBackendSession(deps.client, backendSessionId, backendLog);
    }
  }

  function releaseLearned(ids: LearnedSessions, sources: ReadonlyArray<'desktop' | 'mic'> = ['desktop', 'mic']): void {
    const texts = {
      mic: ['[Cloudflare] Failed-start cleanup error:', '[Backend] Failed-start cleanup error:'],
      desktop: ['[Desktop Cloudflare] Failed-start cleanup error:', '[Desktop Backend] Failed-start cleanup error:'],
    } as const;
    for (const source of sources) {
      const [sfuLog, backendLog] = texts[source];
      ids[source].sfu.forEach((id) => releaseSessionsInBackground({ sfuSessionId: id, backendSessionId: null }, sfuLog, backendLog));
      ids[source].backend.forEach((id) => releaseSessionsInBackground({ sfuSessionId: null, backendSessionId: id }, sfuLog, backendLog));
    }
  }

  async function releaseLateDesktop(run: number, live: DesktopLive, ids: LearnedSessions): Promise<void> {
    releaseLearned(ids, ['desktop']);
    closePc(live.pc);
    const cleanup = live.cleanup;
    live.cleanup = null;
    if (cleanup) {
      await nativeFor(ctx, run).stopAudioCapture('loopback').catch(() => {});
      await runCleanup(cleanup);
    }
    stopTracks(live.stream);
  }

  function releaseLateMic(live: MicLive, ids: LearnedSessions): void {
    releaseLearned(ids, ['mic']);
    closePc(live.pc);
  }

  function releaseLateOf(run: number | null, afterStop: Promise<unknown>, last = false): void {
    if (run === null) return;
    lateReleases.get(run)?.(afterStop);
    if (last) lateReleases.delete(run);
  }

  async function cleanupFailedStart(run: number): Promise<void> {
    ctx.commit(failStart(ctx.state(), run));
    releaseLateOf(run, Promise.resolve());
    await deps.native.stopAudioCapture(null).catch(() => {});
    await runCleanup(mic.cleanup);
    await runCleanup(desktop.live.cleanup);
    // A pipeline still running keeps this object; its late release must not run the relay's again.
    desktop.live.cleanup = null;
    stopTracks(mic.live.stream);
    stopTracks(desktop.live.stream);
    closePc(mic.live.pc);
    closePc(desktop.live.pc);
    mic.tts.remove();
    desktop.tts.remove();
    // What the run learned, also what a failed pipeline has forgotten.
    releaseLearned(ctx.learned);
    const signaling = mic.live.signaling;
    mic.live = emptyMicLive();
    mic.track = null;
    mic.cleanup = null;
    mic.backend = null;
    desktop.live = emptyDesktopLive();
    await signaling.unsubscribe().catch(() => {});
    await deps.mixer.stop().catch(() => {});
    store.set({ startedSources: { mic: false, desktop: false }, isAudioRecording: false });
    ctx.commit(toPhase(ctx.state(), 'idle'));
    store.set({ isDataChannelReady: true });
  }

  return {
    releaseSessionsInBackground,
    releaseLearned,
    releaseLateDesktop,
    releaseLateMic,
    setLateRelease: (run, release) => void lateReleases.set(run, release),
    dropLateRelease: (run) => void lateReleases.delete(run),
    releaseLateOf,
    cleanupFailedStart,
  };
}
