// Releasing what a run holds, each from the run's own resources: its server sessions (each once),
// the objects of a start that a stop superseded (as its pipelines settle), and everything after a
// failed start.
import { emptyDesktopLive, type DesktopLive } from '@/lib/media-server/desktop-pipeline';
import { emptyMicLive, type MicLive } from '@/lib/media-server/mic-pipeline';
import { releaseBackendSession, releaseSfuSession } from '@/lib/media-server/release';
import { runCleanup, stopTracks } from '@/lib/mic-capture/release-capture';
import type { EngineContext } from './engine-context';
import type { LearnedSessions } from './learned-sessions';
import type { RunResources } from './run-resources';
import { nativeFor } from './run-native';
import { failedStartReleased, failStart, isCurrent } from './run-state';

export function closePc(pc: RTCPeerConnection | null): void {
  try {
    pc?.close();
  } catch {
    // already closed
  }
}

type SessionIds = { sfuSessionId: string | null; backendSessionId: string | null };

export interface RunRelease {
  releaseSessionsInBackground(held: RunResources, live: SessionIds, sfuLog: string, backendLog: string): void;
  /** A stopped start's late objects: the stop that ended it could not see them. */
  releaseLateDesktop(held: RunResources, live: DesktopLive): Promise<void>;
  releaseLateMic(held: RunResources, live: MicLive): void;
  /** Runs the late release of the run's start still under way (after `afterStop`); `last` forgets it. */
  releaseLate(held: RunResources, afterStop: Promise<unknown>, last?: boolean): void;
  /** Everything of a start that failed, and the idle phase after it. */
  cleanupFailedStart(held: RunResources): Promise<void>;
}

export function createRunRelease(ctx: EngineContext): RunRelease {
  const { deps } = ctx;

  function releaseSessionsInBackground(held: RunResources, live: SessionIds, sfuLog: string, backendLog: string): void {
    const { sfuSessionId, backendSessionId } = live;
    if (sfuSessionId && !held.released.has(sfuSessionId)) {
      held.released.add(sfuSessionId);
      void releaseSfuSession(deps.client, sfuSessionId, sfuLog);
    }
    if (backendSessionId && !held.released.has(backendSessionId)) {
      held.released.add(backendSessionId);
      void releaseBackendSession(deps.client, backendSessionId, backendLog);
    }
  }

  /** Every session the run learned that nobody has released yet. */
  function releaseLearned(held: RunResources, sources: ReadonlyArray<keyof LearnedSessions> = ['desktop', 'mic']): void {
    const texts = {
      mic: ['[Cloudflare] Failed-start cleanup error:', '[Backend] Failed-start cleanup error:'],
      desktop: ['[Desktop Cloudflare] Failed-start cleanup error:', '[Desktop Backend] Failed-start cleanup error:'],
    } as const;
    for (const source of sources) {
      const [sfuLog, backendLog] = texts[source];
      const release = (ids: SessionIds) => releaseSessionsInBackground(held, ids, sfuLog, backendLog);
      held.learned[source].sfu.forEach((id) => release({ sfuSessionId: id, backendSessionId: null }));
      held.learned[source].backend.forEach((id) => release({ sfuSessionId: null, backendSessionId: id }));
    }
  }

  async function releaseLateDesktop(held: RunResources, live: DesktopLive): Promise<void> {
    releaseLearned(held, ['desktop']);
    closePc(live.pc);
    const cleanup = live.cleanup;
    live.cleanup = null;
    if (cleanup) {
      await nativeFor(ctx, held.run).stopAudioCapture('loopback').catch(() => {});
      await runCleanup(cleanup);
    }
    stopTracks(live.stream);
  }

  function releaseLateMic(held: RunResources, live: MicLive): void {
    releaseLearned(held, ['mic']);
    closePc(live.pc);
  }

  function releaseLate(held: RunResources, afterStop: Promise<unknown>, last = false): void {
    held.lateRelease?.(afterStop);
    if (last) held.lateRelease = null;
  }

  async function cleanupFailedStart(held: RunResources): Promise<void> {
    const { mic, desktop } = held;
    ctx.commit(failStart(ctx.state(), held.run));
    ctx.seams.idleMic.forgetTake(held.run);
    releaseLate(held, Promise.resolve());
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
    releaseLearned(held);
    const signaling = mic.live.signaling;
    mic.live = emptyMicLive();
    mic.track = null;
    mic.cleanup = null;
    mic.backend = null;
    desktop.live = emptyDesktopLive();
    await signaling.unsubscribe().catch(() => {});
    // A stop that took the run over meanwhile ends it (the mixer, the phase) itself, and a
    // start after that stop owns the mixer.
    if (!isCurrent(ctx.state(), held.run)) return;
    await deps.mixer.stop().catch(() => {});
    ctx.commit(failedStartReleased(ctx.state(), held.run));
  }

  return { releaseSessionsInBackground, releaseLateDesktop, releaseLateMic, releaseLate, cleanupFailedStart };
}
