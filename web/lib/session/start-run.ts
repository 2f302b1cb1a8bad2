// The start in its order: a new run, the microphone (the idle pass-through's first), the mixer,
// the SFU session, both pipelines within the start's limit; a failure cleans up and says why,
// a superseded start gives back what it made and says nothing.
import { SFU_SESSION_TIMEOUT_MS } from '@/lib/media-server/client';
import { SERVER_EVENTS_LIMIT_MS } from '@/lib/media-server/data-channels';
import { PIPELINE_TEXTS } from '@/lib/media-server/pipeline-texts';
import { newClientSessionId } from './client-session-id';
import type { EngineContext } from './engine-context';
import type { NativeCaptureLike } from '@/lib/mic-capture/capture-ports';
import { releaseMicCapture } from '@/lib/mic-capture/release-capture';
import { acquireMicrophone } from './mic-acquisition';
import type { RunRelease } from './release-run';
import { hooksFor, subscribeInputs } from './run-hooks';
import type { RunResources } from './run-resources';
import { nativeFor, Superseded } from './run-native';
import { acceptStart, beginStartSteps, endStart, isCurrent, isLive, type CaptureSource } from './run-state';
import { startDeadline, type StartDeadline } from './start-deadline';
import { startFailureOutcome } from './start-errors';
import { MIXER_RETRY_DELAYS_MS, startMixer } from './start-mixer';
import type { StartOptions } from './types';
import { ignoreError } from '@/lib/errors/ignore-error';

/**
 * From the microphone on, a start settles within this or fails as a "server-events" channel that
 * never opened: room for the mixer's tries, the SFU session request and the channel's own limit.
 */
export const START_STEPS_LIMIT_MS =
  MIXER_RETRY_DELAYS_MS.reduce((sum, ms) => sum + ms, 0) + SFU_SESSION_TIMEOUT_MS + SERVER_EVENTS_LIMIT_MS;

export const DUPLICATE_START_WARNING = '[WebRTC] ignored duplicate Start while audio session is not idle';

export interface StartCollaborators {
  release: RunRelease;
  forgetSegmentKeysIfStale(): void;
  selectMic(deviceId: string): void;
  openForcedUpdate(minVersion?: string): void;
  /** A source's track ended by itself during the recording. */
  captureLost(source: CaptureSource): Promise<void>;
}

/** Pipelines still running when the run stops being live: what they make later is released as each settles. */
interface LateWork {
  mic: Promise<unknown> | null;
  desktop: Promise<unknown> | null;
}

export function createRunStart(ctx: EngineContext, parts: StartCollaborators): (options?: StartOptions) => Promise<boolean> {
  const { deps, store, shell, seams } = ctx;
  const { release } = parts;

  function lostOnEnd(source: CaptureSource) {
    void parts.captureLost(source).catch((error) => console.error('[Stop] failed:', error));
  }

  async function acquireComputerSound(run: number, native: NativeCaptureLike) {
    let relay: { stream: MediaStream; cleanup: () => void } | null = null;
    try {
      relay = await native.createNativeCaptureStream('loopback');
      await native.startAudioCapture('loopback', null, 'loopback');
      // The relay's track ends when the host capture ends by itself.
      relay.stream.getAudioTracks()[0]?.addEventListener('ended', () => {
        if (isLive(ctx.state(), run)) lostOnEnd('loopback');
      });
      return { stream: relay.stream, cleanup: relay.cleanup };
    } catch (error) {
      console.error('[Audio] desktop loopback error:', error);
      relay?.cleanup();
      throw new Error('DESKTOP_CAPTURE_FAILED');
    }
  }

  async function startSteps(held: RunResources, options: StartOptions, late: LateWork): Promise<void> {
    const { run, mic } = held;
    // The run's own live object: its stop empties `mic.live`, and what the run learns later
    // must still reach the sets it is released from.
    const live = mic.live;
    const native = nativeFor(ctx, run);
    const [acquired, iceServers] = await Promise.all([
      acquireMicrophone({
        run,
        selectedMicId: store.get().selectedMicId,
        isDesktopApp: shell.isDesktopApp,
        isWindowsApp: shell.isWindowsApp,
        isIOS: shell.isIOS,
        takeIdleMic: (r) => seams.idleMic.take(r),
        native,
        media: deps.media,
      }),
      deps.iceServers.get(),
    ]);
    if (!isCurrent(ctx.state(), run)) {
      // A start superseded while it acquired: what it holds is its own to release.
      await releaseMicCapture(acquired.capture, native);
      throw new Superseded();
    }
    const stream = acquired.capture.stream;
    live.stream = stream;
    mic.cleanup = acquired.capture.cleanup;
    mic.backend = acquired.capture.backend;
    if (acquired.selectedMicId !== undefined) parts.selectMic(acquired.selectedMicId);

    // A host call or a server call that never answers must not hold the page in "starting".
    const deadline = startDeadline(START_STEPS_LIMIT_MS);
    try {
      await connectSteps(held, options, late, { live, native, stream, iceServers, deadline });
    } finally {
      deadline.clear();
    }
  }

  async function connectSteps(
    held: RunResources,
    options: StartOptions,
    late: LateWork,
    steps: { live: RunResources['mic']['live']; native: NativeCaptureLike; stream: MediaStream; iceServers: RTCIceServer[]; deadline: StartDeadline },
  ): Promise<void> {
    const { run, mic, desktop } = held;
    const { live, native, stream, iceServers, deadline } = steps;
    const micTimeout = PIPELINE_TEXTS.mic.iceTimeout;
    await deadline.within(startMixer(ctx, stream, deadline), micTimeout);
    const sfuSessionId = await deadline.within(
      deps.pipelines.createSfuSession(deps.client, PIPELINE_TEXTS.mic, SFU_SESSION_TIMEOUT_MS),
      micTimeout,
    );
    live.sfuSessionId = sfuSessionId;
    if (!isCurrent(ctx.state(), run)) throw new Superseded();

    const hooks = hooksFor(ctx, run);
    if (sfuSessionId && stream) {
      deps.pipelines.buildMicPeerConnection(live, {
        iceServers, sfuSessionId, stream, docNum: ctx.seamContext().docNum, db: deps.db,
        tts: deps.mixer.tts, ttsAudio: mic.tts, hooks,
      });
      const track = stream.getAudioTracks()[0] ?? null;
      mic.track = track;
      if (track) {
        track.enabled = !ctx.settings().isMicMuted;
        track.addEventListener('ended', () => {
          if (held.mic.track === track && isLive(ctx.state(), run)) lostOnEnd('mic');
        });
      }
    }

    const subscribe = subscribeInputs(ctx, options.glossaryTerms);
    const micWork = deps.pipelines.runMicPipeline(live, { client: deps.client, hooks, subscribe });
    const desktopWork = shell.inDesktopShell
      ? deps.pipelines.runDesktopPipeline(desktop.live, {
          client: deps.client, iceServers, hooks, ttsAudio: desktop.tts,
          isDesktopMuted: ctx.settings().isDesktopMuted,
          acquire: () => acquireComputerSound(run, native),
          stopLoopbackCapture: () => native.stopAudioCapture('loopback'),
          subscribe,
        })
      : Promise.resolve();
    late.mic = micWork;
    late.desktop = desktopWork;
    // Each pipeline settles within the limit or fails as its "server-events" channel would. A
    // failed microphone decides the outcome at once (its error comes first); a failed computer
    // sound waits for the microphone's.
    const micDone = deadline.within(micWork, micTimeout);
    const desktopDone = deadline.within(desktopWork, PIPELINE_TEXTS.desktop.iceTimeout);
    desktopDone.catch((error) => ignoreError('awaited below after the microphone: its failure is read there', error, 'debug'));
    await micDone;
    await desktopDone;
  }

  function showFailure(error: unknown): void {
    const outcome = startFailureOutcome(error, deps.t(), ctx.settings().mode);
    if (outcome.kind === 'forced-update') {
      parts.openForcedUpdate();
      return;
    }
    if (shell.inDesktopShell) store.set({ errorDialog: outcome.dialog });
    else deps.alert(outcome.dialog.message);
  }

  async function startRealtimeSession(options: StartOptions = {}): Promise<boolean> {
    const { next, run } = acceptStart(ctx.state());
    if (run === null) {
      console.warn(DUPLICATE_START_WARNING);
      return false;
    }
    ctx.commit(next);
    // Its microphone comes from the idle pass-through first, which keeps one ready for it.
    if (shell.isDesktopApp) seams.idleMic.expectTake(run);
    const held = ctx.openRun(run, options.glossaryTerms ?? []);
    try {
      return await startWithRun(held, options);
    } finally {
      ctx.commit(endStart(ctx.state(), run));
    }
  }

  async function startWithRun(held: RunResources, options: StartOptions): Promise<boolean> {
    const { run } = held;
    if (shell.isDesktopApp && store.get().appVersion === null) {
      try {
        store.set({ appVersion: await deps.getAppVersion() });
      } catch (error) {
        ignoreError('the version stays unknown', error);
      }
      // A Stop while the host answered: nothing is held yet, and the Stop has set the state.
      if (!isCurrent(ctx.state(), run)) return false;
    }
    if (!options.byReconnect) seams.reconnection.cancel();
    // A stop still finishing its translations kept the old keys; this recording starts afresh.
    parts.forgetSegmentKeysIfStale();
    ctx.commit(beginStartSteps(ctx.state(), { mic: true, desktop: shell.inDesktopShell }), {
      activeTab: 'realtime',
      clientSessionId: newClientSessionId(),
    });
    // The stop empties the run's live objects; its late releases still reach what the pipelines fill in.
    const runLives = { mic: held.mic.live, desktop: held.desktop.live };

    const late: LateWork = { mic: null, desktop: null };
    // Called when the run stops being live and again once the start gave up (with what it
    // learned by then); the releases are idempotent.
    let runStop: Promise<unknown> | null = null;
    held.lateRelease = (afterStop) => {
      runStop ??= afterStop;
      const stopped = runStop;
      const settled = (work: Promise<unknown> | null) => (work ?? Promise.resolve()).catch((error) => ignoreError("the late work's own path reports its failure: the release follows all the same", error, 'debug'));
      void settled(late.desktop).then(() => release.releaseLateDesktop(held, runLives.desktop));
      void Promise.all([settled(late.mic), stopped.catch((error) => ignoreError('the stop reports its own failure: the release follows all the same', error, 'debug'))]).then(() => release.releaseLateMic(held, runLives.mic));
    };
    try {
      await startSteps(held, options, late);
      if (!isLive(ctx.state(), run)) throw new Superseded();
      held.lateRelease = null;
      return true;
    } catch (error) {
      if (!(error instanceof Superseded)) console.error('[WebRTC] Error:', error);
      if (!isLive(ctx.state(), run)) {
        console.warn('[WebRTC] stale start error suppressed (run superseded)');
        release.releaseLate(held, Promise.resolve(), true);
        return false;
      }
      await release.cleanupFailedStart(held);
      release.releaseLate(held, Promise.resolve(), true);
      if (!options.byReconnect) showFailure(error);
      return false;
    }
  }

  return startRealtimeSession;
}
