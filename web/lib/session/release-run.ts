// Releasing what a run holds, each from the run's own resources: its server sessions (each once,
// also those it learns after it stopped), the objects of a start that a stop superseded (as its
// pipelines settle), and everything after a failed start. Every release request is kept until it
// is answered, so that a way out can wait for them; a backend session stays in the page's record
// until its release reached the server, and what earlier pages left there is released once.
import { emptyDesktopLive, type DesktopLive } from '@/lib/media-server/desktop-pipeline';
import { emptyMicLive, type MicLive } from '@/lib/media-server/mic-pipeline';
import { releaseBackendSession, releaseSfuSession } from '@/lib/media-server/release';
import { runCleanup, stopTracks } from '@/lib/mic-capture/release-capture';
import type { EngineContext } from './engine-context';
import type { LearnedSessions } from './learned-sessions';
import type { RunResources, SessionLearned } from './run-resources';
import { nativeFor } from './run-native';
import { failedStartReleased, failStart, isCurrent, isLive } from './run-state';
import type { SessionSource } from './types';
import { ignoreError } from '@/lib/errors/ignore-error';

export function closePc(pc: RTCPeerConnection | null): void {
  try {
    pc?.close();
  } catch (error) {
    ignoreError('the connection may be closed already', error);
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
  /** Notes each session a run learns; a backend session learned by a run that is no longer live goes at once. */
  sessionLearned: SessionLearned;
  /** A way out: every session the run learned that nobody has released yet, now. */
  releaseAllNow(held: RunResources): void;
  /** The page goes away for good: a beacon for each of the run's backend sessions not released yet. */
  releaseByBeacon(held: RunResources): void;
  /** The sessions that earlier pages learned and never released (a killed run's), once each. */
  releaseLeftSessions(): void;
  /** Whether a release request has not been answered yet. */
  busy(): boolean;
  /** Resolves once every release request has been answered (or has failed). */
  settled(): Promise<void>;
}

const CLEANUP_TEXTS: Record<SessionSource, readonly [string, string]> = {
  mic: ['[Cloudflare] Cleanup error:', '[Backend] Cleanup error:'],
  desktop: ['[Desktop Cloudflare] Cleanup error:', '[Desktop Backend] Cleanup error:'],
};
const FAILED_START_TEXTS: Record<SessionSource, readonly [string, string]> = {
  mic: ['[Cloudflare] Failed-start cleanup error:', '[Backend] Failed-start cleanup error:'],
  desktop: ['[Desktop Cloudflare] Failed-start cleanup error:', '[Desktop Backend] Failed-start cleanup error:'],
};

export function createRunRelease(ctx: EngineContext): RunRelease {
  const { deps } = ctx;
  const inFlight = new Set<Promise<void>>();

  function track(work: Promise<unknown>): void {
    const done = work.then(() => {}, () => {});
    inFlight.add(done);
    void done.then(() => inFlight.delete(done));
  }

  /** The backend session leaves the page's record once its release has reached the server. */
  function releaseBackend(id: string, backendLog: string, at?: string): void {
    track(releaseBackendSession(deps.client, id, backendLog, at).then((reached) => {
      if (reached) deps.liveSessions.released(id);
    }));
  }

  function releaseSessionsInBackground(held: RunResources, live: SessionIds, sfuLog: string, backendLog: string): void {
    const { sfuSessionId, backendSessionId } = live;
    if (sfuSessionId && !held.released.has(sfuSessionId)) {
      held.released.add(sfuSessionId);
      track(releaseSfuSession(deps.client, sfuSessionId, sfuLog));
    }
    if (backendSessionId && !held.released.has(backendSessionId)) {
      held.released.add(backendSessionId);
      releaseBackend(backendSessionId, backendLog);
    }
  }

  /** Every session the run learned that nobody has released yet. */
  function releaseLearned(
    held: RunResources,
    sources: ReadonlyArray<keyof LearnedSessions> = ['desktop', 'mic'],
    texts: Record<SessionSource, readonly [string, string]> = FAILED_START_TEXTS,
  ): void {
    for (const source of sources) {
      const [sfuLog, backendLog] = texts[source];
      const release = (ids: SessionIds) => releaseSessionsInBackground(held, ids, sfuLog, backendLog);
      held.learned[source].sfu.forEach((id) => release({ sfuSessionId: id, backendSessionId: null }));
      held.learned[source].backend.forEach((id) => release({ sfuSessionId: null, backendSessionId: id }));
    }
  }

  const sessionLearned: SessionLearned = (held, source, kind, id) => {
    // An SFU session goes when its pipeline has settled: until then the pipeline may still add
    // tracks that its release must close.
    if (kind !== 'backend') return;
    deps.liveSessions.learned(id, deps.client.base());
    // A stopped, superseded or failed run gives back at once the interpretation sessions its
    // pipelines still learn: a way out does not wait for them to settle.
    if (isLive(ctx.state(), held.run)) return;
    releaseSessionsInBackground(held, { sfuSessionId: null, backendSessionId: id }, '', FAILED_START_TEXTS[source][1]);
  };

  function releaseByBeacon(held: RunResources): void {
    for (const source of ['mic', 'desktop'] as const) {
      for (const id of held.learned[source].backend) {
        if (held.released.has(id) || !deps.client.cleanupBeacon(id)) continue;
        held.released.add(id);
        deps.liveSessions.released(id);
      }
    }
  }

  function releaseLeftSessions(): void {
    track(deps.liveSessions.left().then((left) => {
      if (left.length > 0) console.log(`[Backend] Releasing ${left.length} session(s) an earlier run left open`);
      for (const { id, base } of left) releaseBackend(id, '[Backend] Cleanup of a session left open failed:', base);
    }));
  }

  async function settled(): Promise<void> {
    while (inFlight.size > 0) await Promise.all([...inFlight]);
  }

  async function releaseLateDesktop(held: RunResources, live: DesktopLive): Promise<void> {
    releaseLearned(held, ['desktop']);
    closePc(live.pc);
    const cleanup = live.cleanup;
    live.cleanup = null;
    if (cleanup) {
      await nativeFor(ctx, held.run).stopAudioCapture('loopback').catch((error) => ignoreError('the release goes on: the loopback capture may be stopped already', error));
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
    await nativeFor(ctx, held.run).stopAudioCapture(null).catch((error) => ignoreError('the release goes on: the host capture may be stopped already', error));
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
    await signaling.unsubscribe().catch((error) => ignoreError('the release goes on: a channel already closed needs no unsubscribe', error));
    // A stop that took the run over meanwhile ends it (the mixer, the phase) itself, and a
    // start after that stop owns the mixer.
    if (!isCurrent(ctx.state(), held.run)) return;
    await deps.mixer.stop().catch((error) => ignoreError("the mixer's teardown lets each step fail on its own", error));
    ctx.commit(failedStartReleased(ctx.state(), held.run));
  }

  return {
    releaseSessionsInBackground, releaseLateDesktop, releaseLateMic, releaseLate, cleanupFailedStart,
    sessionLearned,
    releaseAllNow: (held) => releaseLearned(held, ['mic', 'desktop'], CLEANUP_TEXTS),
    releaseByBeacon,
    releaseLeftSessions,
    busy: () => inFlight.size > 0,
    settled,
  };
}
