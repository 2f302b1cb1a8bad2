// The stop in its order: the run ends at once (phase "stopping", then "idle"), the microphone goes
// back to the idle pass-through when one can take it, and the server sessions are released once
// the transcript's last translations are in.
import { emptyDesktopLive } from '@/lib/media-server/desktop-pipeline';
import { emptyMicLive } from '@/lib/media-server/mic-pipeline';
import type { StopOptions } from './engine-deps';
import { runCleanup, stopTracks } from '@/lib/mic-capture/release-capture';
import type { EngineContext } from './engine-context';
import { closePc, type RunRelease } from './release-run';
import type { RunResources } from './run-resources';
import { beginStop, endStop, forgetStaleKeys, requestStop, stopCleanedUp, stopReleased, type CaptureSource } from './run-state';
import { ignoreError } from '@/lib/errors/ignore-error';

export const PENDING_TRANSLATION_WAIT_MS = 3000;
export const PENDING_TRANSLATION_POLL_MS = 100;

export interface RunStop {
  stopRealtimeSession(userInitiated?: boolean, options?: StopOptions): Promise<void>;
  /** Forgets the segment keys a stop kept, when it kept them. */
  forgetSegmentKeysIfStale(): void;
  /**
   * A source's track ended by itself (device removed, host capture gone): the recording ends as by
   * Stop, and says why. The first source to end decides the message; the stop makes the other's moot.
   */
  captureLost(source: CaptureSource): Promise<void>;
}

export function createRunStop(ctx: EngineContext, release: RunRelease): RunStop {
  const { deps, store, shell } = ctx;
  const seams = ctx.seams;
  // The promise of each stop under way, by its id: the record says which one is in flight.
  const running = new Map<number, Promise<void>>();
  const inFlight = () => {
    const { stop } = ctx.state();
    return (stop && running.get(stop.id)) ?? null;
  };

  function forgetSegmentKeysIfStale(): void {
    const { next, forget } = forgetStaleKeys(ctx.state());
    ctx.commit(next);
    if (forget) seams.transcript.clearSegmentKeys();
  }

  /** `onPoll` lets a window close that joins the stop during the wait release the sessions at once. */
  async function waitForPendingTranslations(onPoll: () => void): Promise<void> {
    console.log('[Stop] Waiting for pending translations...');
    for (let waited = 0; waited < PENDING_TRANSLATION_WAIT_MS; waited += PENDING_TRANSLATION_POLL_MS) {
      if (seams.transcript.untranslatedIndices().length === 0) return;
      await ctx.sleep(PENDING_TRANSLATION_POLL_MS);
      onPoll();
    }
  }

  async function translateTheRest(glossaryTerms: readonly string[]): Promise<void> {
    console.log('[Stop] Checking for untranslated segments...');
    const transcript = seams.transcript;
    const indices = transcript.untranslatedIndices();
    const context = { ...ctx.seamContext(), glossaryTerms };
    // Speech is not logged: the index and the length of its text only.
    const jobs = indices.map((i) => {
      console.log(`[Stop] Translating segment ${i}: (${transcript.textAt(i).length} characters)`);
      return seams.translateSegment(context, i);
    });
    const results = await Promise.allSettled(jobs);
    results.forEach((r) => {
      if (r.status === 'rejected') console.error('[Stop] Fallback translation failed:', r.reason);
    });
    if (indices.length > 0) console.log(`[Stop] Completed ${indices.length} fallback translations`);
  }

  function stopRealtimeSession(userInitiated = false, options: StopOptions = {}): Promise<void> {
    const prior = inFlight();
    const { next, decision } = requestStop(ctx.state(), {
      userInitiated,
      releaseBeforeTranslations: options.releaseBeforeTranslations === true,
    });
    ctx.commit(next);
    if (decision.kind === 'join') {
      if (decision.userStop) seams.reconnection.cancel();
      // Only a Stop made inside a stop's first synchronous steps finds no promise yet.
      return prior ?? Promise.resolve();
    }
    const { ending } = decision;
    const stopId = next.stop!.id;
    // The resources of the latest run: a start accepted later makes its own.
    const held = ctx.current();
    const stop = stopSteps(held, userInitiated, prior).finally(() => {
      running.delete(stopId);
      ctx.commit(endStop(ctx.state(), stopId, ending));
    });
    running.set(stopId, stop);
    if (ending !== null) release.releaseLate(held, stop);
    return stop;
  }

  /** `prior`: the stop of an earlier run still finishing; this one's translations wait for it. */
  async function stopSteps(held: RunResources, userInitiated: boolean, prior: Promise<void> | null): Promise<void> {
    const { mic, desktop } = held;
    const startsAtStop = ctx.state().startsAccepted;
    // 1-2 (a stop of any kind ends a start still under way, whose late objects it then releases)
    ctx.commit(beginStop(ctx.state(), userInitiated));
    seams.idleMic.forgetTake();
    if (userInitiated) seams.reconnection.cancel();
    // 3
    const micStream = mic.live.stream;
    // An ended microphone (unplugged) is no use to the idle pass-through: its end is not reported twice.
    const micIsLive = micStream !== null && micStream.getAudioTracks().every((track) => track.readyState !== 'ended');
    const keepMicLive = shell.isDesktopApp && seams.isVirtualMicInstalled() && micIsLive && mic.backend !== null;
    if (keepMicLive && micStream && mic.backend) {
      micStream.getAudioTracks().forEach((track) => {
        track.enabled = true;
      });
      const capture = { stream: micStream, cleanup: mic.cleanup, backend: mic.backend };
      void seams.idleMic.giveBack(capture).catch((error) => console.error('[PassThrough] hand-back failed:', error));
      mic.cleanup = null;
      mic.backend = null;
    }
    // 4
    if (mic.cleanup || desktop.live.cleanup || keepMicLive) {
      await deps.native.stopAudioCapture(keepMicLive ? 'loopback' : null).catch((error) => ignoreError('the stop goes on: the host capture may be stopped already', error));
      await runCleanup(mic.cleanup);
      await runCleanup(desktop.live.cleanup);
      mic.cleanup = null;
      desktop.live.cleanup = null;
    }
    mic.backend = null;
    // 5-6
    const desktopLive = desktop.live;
    stopTracks(desktopLive.stream);
    desktop.tts.remove();
    closePc(desktopLive.pc);
    desktop.live = emptyDesktopLive();
    release.releaseSessionsInBackground(held, desktopLive, '[Desktop Cloudflare] Cleanup error:', '[Desktop Backend] Cleanup error:');
    // 7-8
    if (keepMicLive) deps.mixer.detachTts();
    else await deps.mixer.stop().catch((error) => console.error('[VirtualMic] stop failed:', error));
    mic.tts.remove();
    // 9
    if (!keepMicLive) stopTracks(micStream);
    const micLive = mic.live;
    micLive.stream = null;
    mic.track = null;
    // The keys stay until the connection is closed: a translation arriving during the wait
    // below must land on its own segment.
    ctx.commit(stopReleased(ctx.state()));
    // The transcript's translations, one stop after the other.
    if (prior) await prior.catch((error) => ignoreError('the earlier stop reports its own failure: this one goes on after it', error));
    // 10-12 (on a window close the sessions go first, so the hold never leaves them open)
    const releaseMic = () => release.releaseSessionsInBackground(held, micLive, '[Cloudflare] Cleanup error:', '[Backend] Cleanup error:');
    if (ctx.state().releaseEarly) releaseMic();
    await waitForPendingTranslations(() => ctx.state().releaseEarly && releaseMic());
    await translateTheRest(held.glossaryTerms);
    releaseMic();
    // 13
    try {
      await micLive.signaling.unsubscribe();
    } catch (error) {
      console.error('[Cleanup] Failed to unsubscribe signaling channel:', error);
    }
    // 14
    closePc(micLive.pc);
    if (mic.live === micLive) mic.live = emptyMicLive();
    const { next, forget } = stopCleanedUp(ctx.state(), startsAtStop);
    if (forget) seams.transcript.clearSegmentKeys();
    ctx.commit(next);
    console.log('[Stop] Cleanup complete');
  }

  async function captureLost(source: CaptureSource): Promise<void> {
    const t = deps.t();
    const microphone = source === 'mic';
    console.warn(`[Audio] ${microphone ? 'microphone' : 'computer sound'} track ended during the recording; stopping`);
    const dialog = { title: t('lcAudioDeviceNotFound'), message: t(microphone ? 'lcMicConnectFailed' : 'lcDesktopConnectFailed') };
    if (shell.inDesktopShell) store.set({ errorDialog: dialog });
    try {
      await stopRealtimeSession(true);
    } finally {
      // The page's alert blocks: the recording and its server sessions end first.
      if (!shell.inDesktopShell) deps.alert(dialog.message);
    }
  }

  return { stopRealtimeSession, forgetSegmentKeysIfStale, captureLost };
}
