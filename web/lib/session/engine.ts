// The session engine: phases, run number, stop-expected, the start in its order, the stop in
// its order and the clean-up after a failed start. No React: the component wires it to the page
// (use-session-engine.ts) and the tests wire it to fakes.
import type { MediaServerClient } from '@/lib/media-server/client';
import { SFU_SESSION_TIMEOUT_MS } from '@/lib/media-server/client';
import { SERVER_EVENTS_LIMIT_MS } from '@/lib/media-server/data-channels';
import type { DesktopPipelineOptions, DesktopLive } from '@/lib/media-server/desktop-pipeline';
import { emptyDesktopLive } from '@/lib/media-server/desktop-pipeline';
import type { MicConnectionOptions, MicLive, MicPipelineOptions } from '@/lib/media-server/mic-pipeline';
import { emptyMicLive } from '@/lib/media-server/mic-pipeline';
import type { PipelineHooks } from '@/lib/media-server/pipeline-hooks';
import { PIPELINE_TEXTS } from '@/lib/media-server/pipeline-texts';
import { releaseBackendSession, releaseSfuSession } from '@/lib/media-server/release';
import type { SignalingDatabase } from '@/lib/media-server/signaling-database';
import { clientPlatform, type SubscribeInputs } from '@/lib/media-server/subscribe-body';
import { HiddenTtsAudio, type TtsHandoff } from '@/lib/media-server/tts-playback';
import type { PipelineTexts } from '@/lib/media-server/pipeline-texts';
import type { Translate } from '@/lib/i18n/LanguageProvider';
import { newClientSessionId } from './client-session-id';
import type { IceServerCache } from './ice-servers';
import { noLearnedSessions, watchSessionIds, type LearnedSessions } from './learned-sessions';
import { chooseMicrophone } from '@/lib/mic-selection/choose-mic';
import { acquireMicrophone, type MediaDevicesLike, type NativeCaptureLike } from './mic-acquisition';
import type { SeamContext, SessionSeams } from './seams';
import type { SessionActions, SessionStore } from './session-store';
import { startFailureOutcome } from './start-errors';
import type { MicBackend, SessionPhase, SessionSettings, StartOptions } from './types';

export const MIXER_RETRY_DELAYS_MS = [1000, 2000];
export const PENDING_TRANSLATION_WAIT_MS = 3000;
export const PENDING_TRANSLATION_POLL_MS = 100;
/**
 * From the microphone on, a start settles within this or fails as a "server-events" channel that
 * never opened: room for the mixer's tries, the SFU session request and the channel's own limit.
 */
export const START_STEPS_LIMIT_MS =
  MIXER_RETRY_DELAYS_MS.reduce((sum, ms) => sum + ms, 0) + SFU_SESSION_TIMEOUT_MS + SERVER_EVENTS_LIMIT_MS;

type CaptureSource = 'mic' | 'loopback';

const DUPLICATE_START_WARNING = '[WebRTC] ignored duplicate Start while audio session is not idle';

export interface MixerPort {
  start(stream: MediaStream, options: { skipInstallCheck?: boolean }): Promise<boolean>;
  /**
   * The virtual microphone's install check (it may ask the user to install it); `onUserDialog`
   * is called when it shows the user a question or a message.
   */
  ensureInstalled(onUserDialog: () => void): Promise<boolean>;
  isUp(): boolean;
  detachTts(): void;
  stop(): Promise<void>;
  tts: TtsHandoff;
  /** The interpreter voice's volume in the local monitor, 0-100. */
  setTtsVolume?(percent: number): void;
}

/** The media-server steps, as landed in lib/media-server (tests hand in fakes). */
export interface PipelinePort {
  createSfuSession(client: MediaServerClient, texts: PipelineTexts, timeoutMs?: number): Promise<string | null>;
  buildMicPeerConnection(live: MicLive, options: MicConnectionOptions): RTCPeerConnection;
  runMicPipeline(live: MicLive, options: MicPipelineOptions): Promise<void>;
  runDesktopPipeline(live: DesktopLive, options: DesktopPipelineOptions): Promise<void>;
}

export interface ShellFlags {
  inDesktopShell: boolean;
  isDesktopApp: boolean;
  isWindowsApp: boolean;
  isMacApp: boolean;
}

export interface EngineDeps {
  store: SessionStore;
  seams: () => SessionSeams;
  seamContext: () => SeamContext;
  shell: ShellFlags;
  native: NativeCaptureLike;
  media: MediaDevicesLike;
  mixer: MixerPort;
  pipelines: PipelinePort;
  client: MediaServerClient;
  iceServers: IceServerCache;
  db: () => SignalingDatabase;
  getAppVersion: () => Promise<string>;
  t: () => Translate;
  /** The page's alert (outside the desktop shell). */
  alert: (message: string) => void;
  /** The interpreter voice volume, 0-100. */
  ttsVolume: () => number;
  sleep?: (ms: number) => Promise<void>;
}

export interface StopOptions {
  /** The window closes: the server sessions are released before the wait for translations. */
  releaseBeforeTranslations?: boolean;
}

export interface SessionEngine extends SessionActions {
  cleanupFailedStart(run: number): Promise<void>;
  stopRealtimeSession(userInitiated?: boolean, options?: StopOptions): Promise<void>;
  /** The forced-update dialog with a known (or "required") minimum version. */
  openForcedUpdate(minVersion?: string): void;
  /** The auto-start on "/r", once it has taken the mark. */
  autoStart(): Promise<void>;
  /** Clears the pending hand-over run (only while it equals `run`, when given). */
  clearPendingHandOver(run?: number): void;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function stopTracks(stream: MediaStream | null): void {
  stream?.getTracks().forEach((track) => track.stop());
}

function closePc(pc: RTCPeerConnection | null): void {
  try {
    pc?.close();
  } catch {
    // already closed
  }
}

async function runCleanup(cleanup: (() => void | Promise<void>) | null): Promise<void> {
  try {
    await cleanup?.();
  } catch {
    // the relay is gone either way
  }
}

export function createSessionEngine(deps: EngineDeps): SessionEngine {
  const { store, shell } = deps;
  const sleep = deps.sleep ?? defaultSleep;
  const seams = () => deps.seams();

  // Values the asynchronous steps read at once (the store holds the rendered copies).
  let phase: SessionPhase = 'idle';
  let runNumber = 0;
  let pendingHandOverRun: number | null = null;
  let stopExpected = false;
  // The start still under way (any stop supersedes it), the stop under way (a second one joins
  // it unless a Start came in between), and whether the stop still has to forget the segment keys.
  let startInProgress: number | null = null;
  let startsAccepted = 0;
  let stopInFlight: Promise<void> | null = null;
  let startsAtStopInFlight = 0;
  let stopIsUser = false;
  let releaseEarly = false;
  let segmentKeysStale = false;
  let startRequestPending = false;
  // A Start on "/" made the document and moved to "/r": the request stays pending until the
  // auto-start there has begun the start, so a click in between makes no second document.
  let heldForAutoStart = false;
  // The latest run that started each host capture: a run never stops a capture a later run started.
  const captureOwner: Record<CaptureSource, number> = { mic: 0, loopback: 0 };

  const mic = {
    live: emptyMicLive(),
    track: null as MediaStreamTrack | null,
    cleanup: null as (() => void | Promise<void>) | null,
    backend: null as MicBackend | null,
    tts: new HiddenTtsAudio(deps.ttsVolume),
  };
  const desktop = { live: emptyDesktopLive(), tts: new HiddenTtsAudio(deps.ttsVolume) };
  let learned: LearnedSessions = noLearnedSessions();
  const released = new Set<string>();

  // The run whose start or recording is still its own: cleared by a stop and by a failed start.
  let liveRun: number | null = null;
  // Runs whose stop still waits for their translations: their events still count.
  const drainingRuns = new Set<number>();
  // Per start still under way: releases what its pipelines make once they settle (after the
  // run's stop, for the microphone, whose connection that stop closes itself).
  const lateReleases = new Map<number, (afterStop: Promise<unknown>) => void>();

  const setPhase = (next: SessionPhase) => {
    phase = next;
    store.set({ phase: next });
  };
  const settings = (): SessionSettings => store.get().settings;
  const isCurrent = (run: number) => run === runNumber;
  const isLive = (run: number) => isCurrent(run) && liveRun === run;

  class Superseded extends Error {}

  /** The host captures as one run may use them: no start once it is over, no stop of a later run's capture. */
  function nativeFor(run: number): NativeCaptureLike {
    const keyOf = (source: string | null | undefined): CaptureSource | null =>
      source === 'mic' || source === 'loopback' ? source : null;
    return {
      createNativeCaptureStream: (source) => deps.native.createNativeCaptureStream(source),
      async startAudioCapture(mode, deviceId, source) {
        if (!isLive(run)) throw new Superseded();
        const key = keyOf(source ?? mode);
        if (key) captureOwner[key] = run;
        await deps.native.startAudioCapture(mode, deviceId, source);
      },
      async stopAudioCapture(source) {
        const key = keyOf(source);
        if (key && captureOwner[key] > run) return;
        await deps.native.stopAudioCapture(source);
      },
    };
  }

  function connectedStep(run: number) {
    // A channel of a superseded or stopped start opening late changes nothing.
    if (!isLive(run) || (phase !== 'starting' && phase !== 'recording')) return;
    const first = phase === 'starting';
    setPhase('recording');
    store.set({ isDataChannelReady: true, isAudioRecording: true, isTranscriptVisible: true });
    if (first) store.set({ pttHintResets: store.get().pttHintResets + 1 });
    window.dispatchEvent(new CustomEvent('lc-mic-rms-enable', { detail: true }));
  }

  function hooksFor(run: number): PipelineHooks {
    return {
      onConnected: () => connectedStep(run),
      // A stopped start's channels stay open until its pipelines settle; they feed nothing.
      handleSessionEvent: (source, text) => {
        if (isLive(run) || drainingRuns.has(run)) seams().handleSessionEvent(source, text);
      },
      isStopExpected: () => stopExpected || !isLive(run),
      // A stopped run's connections close late; only the live run may ask for a reconnection.
      // What failed is no end reason of the server: the reconnection asks the server for that.
      requestReconnect: (cause) => {
        if (stopExpected || !isLive(run)) return;
        console.warn(`[Reconnect] ${cause}`);
        seams().reconnection.trigger();
      },
    };
  }

  function subscribeInputs(glossaryTerms: readonly string[] | undefined): Omit<SubscribeInputs, 'sfuSessionId' | 'trackName'> {
    const s = settings();
    const snapshot = store.get();
    const ctx = deps.seamContext();
    return {
      inputLangCode: seams().languageCode(s.inputLang),
      outputLangCode: seams().languageCode(s.outputLang),
      enableTTS: s.enableTTS,
      desktopEnableTts: s.desktopEnableTts,
      isPushToTalkEnabled: s.isPushToTalkEnabled,
      docNum: ctx.docNum,
      canBroadcast: ctx.user?.can_broadcast === true,
      glossaryTerms,
      appChannel: snapshot.appChannel,
      enableDiarization: s.enableDiarization,
      speakerGender: s.speakerGender,
      interpreterVoice: s.interpreterVoice,
      platform: clientPlatform(shell),
      appVersion: snapshot.appVersion,
    };
  }

  async function acquireComputerSound(run: number, native: NativeCaptureLike) {
    let relay: { stream: MediaStream; cleanup: () => void } | null = null;
    try {
      relay = await native.createNativeCaptureStream('loopback');
      await native.startAudioCapture('loopback', null, 'loopback');
      // The relay's track ends when the host capture ends by itself.
      relay.stream.getAudioTracks()[0]?.addEventListener('ended', () => {
        if (isLive(run)) void captureLost('loopback').catch((error) => console.error('[Stop] failed:', error));
      });
      return { stream: relay.stream, cleanup: relay.cleanup };
    } catch (error) {
      console.error('[Audio] desktop loopback error:', error);
      relay?.cleanup();
      throw new Error('DESKTOP_CAPTURE_FAILED');
    }
  }

  // The install check runs once per start: a question the user cancelled is not asked again by
  // the retries, and the time the user spends with it does not count against the start's limit.
  async function checkVirtualMicInstalled(deadline: Deadline): Promise<boolean> {
    let paused = false;
    try {
      return await deps.mixer.ensureInstalled(() => {
        if (paused) return;
        paused = true;
        deadline.pause();
      });
    } catch (error) {
      console.error('[VirtualMic] mixer start failed:', error);
      return false;
    } finally {
      if (paused) deadline.resume();
    }
  }

  async function startMixer(stream: MediaStream, deadline: Deadline): Promise<void> {
    const s = settings();
    if (!seams().isVirtualMicEnabled() || !shell.isDesktopApp || (s.mode === 'online' && s.isFullscreenMode)) return;
    // Checked also when the handed-over microphone's mixer is up: a driver gone since then is
    // offered again at the Start rather than fed in silence.
    let installed: boolean | null = null;
    const attempt = async () => {
      installed ??= await checkVirtualMicInstalled(deadline);
      if (!installed) return false;
      return deps.mixer.start(stream, { skipInstallCheck: true }).catch((error) => {
        console.error('[VirtualMic] mixer start failed:', error);
        return false;
      });
    };
    await attempt();
    for (let n = 1; n <= MIXER_RETRY_DELAYS_MS.length && installed && !deps.mixer.isUp(); n++) {
      console.warn(`[VirtualMic] mixer not up after start — retry ${n}/2`);
      await sleep(MIXER_RETRY_DELAYS_MS[n - 1]);
      await attempt();
    }
  }

  /** A start superseded while it acquired: what it holds is its own to release. */
  async function releaseUnheld(
    native: NativeCaptureLike,
    capture: { stream: MediaStream; cleanup: (() => void | Promise<void>) | null; backend: MicBackend },
  ) {
    if (capture.backend === 'windows-wasapi') await native.stopAudioCapture('mic').catch(() => {});
    await runCleanup(capture.cleanup);
    stopTracks(capture.stream);
  }

  interface LateWork {
    mic: Promise<unknown> | null;
    desktop: Promise<unknown> | null;
  }

  async function startSteps(run: number, options: StartOptions, late: LateWork): Promise<void> {
    // This run's own live object: a Stop replaces `mic.live`, and what the run learns later
    // must still reach the sets it is released from.
    const live = mic.live;
    const native = nativeFor(run);
    const [acquired, iceServers] = await Promise.all([
      acquireMicrophone({
        run,
        selectedMicId: store.get().selectedMicId,
        isDesktopApp: shell.isDesktopApp,
        isWindowsApp: shell.isWindowsApp,
        takeIdleMic: async (r) => {
          const handed = await seams().idleMic.take(r);
          if (pendingHandOverRun === r) pendingHandOverRun = null;
          return handed;
        },
        native,
        media: deps.media,
      }),
      deps.iceServers.get(),
    ]);
    if (!isCurrent(run)) {
      await releaseUnheld(native, acquired.capture);
      throw new Superseded();
    }
    const stream = acquired.capture.stream;
    mic.live.stream = stream;
    mic.cleanup = acquired.capture.cleanup;
    mic.backend = acquired.capture.backend;
    if (acquired.selectedMicId !== undefined) selectMic(acquired.selectedMicId);

    // A host call or a server call that never answers must not hold the page in "starting".
    const deadline = startDeadline();
    try {
      await connectSteps(run, options, late, { live, native, stream, iceServers, deadline });
    } finally {
      deadline.clear();
    }
  }

  type Deadline = ReturnType<typeof startDeadline>;

  function startDeadline() {
    let expire!: () => void;
    const expired = new Promise<void>((resolve) => {
      expire = resolve;
    });
    let remaining = START_STEPS_LIMIT_MS;
    let cleared = false;
    let runningSince = Date.now();
    let timer: ReturnType<typeof setTimeout> | undefined = setTimeout(() => expire(), remaining);
    return {
      within<T>(work: Promise<T>, timeoutText: string): Promise<T> {
        return Promise.race([work, expired.then((): never => { throw new Error(timeoutText); })]);
      },
      /** Stops the clock while the user answers a question. */
      pause() {
        if (timer === undefined) return;
        clearTimeout(timer);
        timer = undefined;
        remaining -= Date.now() - runningSince;
      },
      resume() {
        if (timer !== undefined || cleared) return;
        runningSince = Date.now();
        timer = setTimeout(() => expire(), Math.max(0, remaining));
      },
      clear: () => {
        cleared = true;
        clearTimeout(timer);
      },
    };
  }

  async function connectSteps(
    run: number,
    options: StartOptions,
    late: LateWork,
    held: { live: MicLive; native: NativeCaptureLike; stream: MediaStream; iceServers: RTCIceServer[]; deadline: Deadline },
  ): Promise<void> {
    const { live, native, stream, iceServers, deadline } = held;
    const micTimeout = PIPELINE_TEXTS.mic.iceTimeout;
    await deadline.within(startMixer(stream, deadline), micTimeout);
    const sfuSessionId = await deadline.within(
      deps.pipelines.createSfuSession(deps.client, PIPELINE_TEXTS.mic, SFU_SESSION_TIMEOUT_MS),
      micTimeout,
    );
    live.sfuSessionId = sfuSessionId;
    if (!isCurrent(run)) throw new Superseded();

    const hooks = hooksFor(run);
    if (sfuSessionId && stream) {
      deps.pipelines.buildMicPeerConnection(mic.live, {
        iceServers, sfuSessionId, stream, docNum: deps.seamContext().docNum, db: deps.db,
        tts: deps.mixer.tts, ttsAudio: mic.tts, hooks,
      });
      const track = stream.getAudioTracks()[0] ?? null;
      mic.track = track;
      if (track) {
        track.enabled = !settings().isMicMuted;
        track.addEventListener('ended', () => {
          if (mic.track === track && isLive(run)) void captureLost('mic').catch((error) => console.error('[Stop] failed:', error));
        });
      }
    }

    const subscribe = subscribeInputs(options.glossaryTerms);
    const micWork = deps.pipelines.runMicPipeline(mic.live, { client: deps.client, hooks, subscribe });
    const desktopWork = shell.inDesktopShell
      ? deps.pipelines.runDesktopPipeline(desktop.live, {
          client: deps.client, iceServers, hooks, ttsAudio: desktop.tts,
          isDesktopMuted: settings().isDesktopMuted,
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
    desktopDone.catch(() => {});
    await micDone;
    await desktopDone;
  }

  function showFailure(error: unknown): void {
    const t = deps.t();
    const outcome = startFailureOutcome(error, t, settings().mode);
    if (outcome.kind === 'forced-update') {
      openForcedUpdate();
      return;
    }
    if (shell.inDesktopShell) store.set({ errorDialog: outcome.dialog });
    else deps.alert(outcome.dialog.message);
  }

  async function startRealtimeSession(options: StartOptions = {}): Promise<boolean> {
    if (phase !== 'idle') {
      console.warn(DUPLICATE_START_WARNING);
      return false;
    }
    const run = ++runNumber;
    startsAccepted++;
    releaseAutoStartHold();
    liveRun = run;
    startInProgress = run;
    pendingHandOverRun = shell.isDesktopApp ? run : null;
    store.set({ runNumber });
    setPhase('starting');
    try {
      return await startWithRun(run, options);
    } finally {
      if (startInProgress === run) startInProgress = null;
    }
  }

  async function startWithRun(run: number, options: StartOptions): Promise<boolean> {
    if (shell.isDesktopApp && store.get().appVersion === null) {
      try {
        store.set({ appVersion: await deps.getAppVersion() });
      } catch {
        // stays unknown
      }
      // A Stop while the host answered: nothing is held yet, and the Stop has set the state.
      if (!isCurrent(run)) return false;
    }
    if (!options.byReconnect) seams().reconnection.cancel();
    stopExpected = false;
    // A stop still finishing its translations kept the old keys; this recording starts afresh.
    forgetSegmentKeysIfStale();
    learned = noLearnedSessions();
    mic.live = watchSessionIds(emptyMicLive(), learned.mic);
    desktop.live = watchSessionIds(emptyDesktopLive(), learned.desktop);
    const runLearned = learned;
    const runLives = { mic: mic.live, desktop: desktop.live };
    store.set({
      activeTab: 'realtime',
      isDataChannelReady: false,
      clientSessionId: newClientSessionId(),
      startedSources: { mic: true, desktop: shell.inDesktopShell },
    });

    // Pipelines still running when the run stops being live: what they make later is released
    // as each settles.
    const late: LateWork = { mic: null, desktop: null };
    // Called when the run stops being live and again once the start gave up (with what it
    // learned by then); the releases are idempotent.
    let runStop: Promise<unknown> | null = null;
    lateReleases.set(run, (afterStop) => {
      runStop ??= afterStop;
      const stopped = runStop;
      const settled = (work: Promise<unknown> | null) => (work ?? Promise.resolve()).catch(() => {});
      void settled(late.desktop).then(() => releaseLateDesktop(run, runLives.desktop, runLearned));
      void Promise.all([settled(late.mic), stopped.catch(() => {})]).then(() => releaseLateMic(runLives.mic, runLearned));
    });
    try {
      await startSteps(run, options, late);
      if (!isLive(run)) throw new Superseded();
      lateReleases.delete(run);
      return true;
    } catch (error) {
      if (!(error instanceof Superseded)) console.error('[WebRTC] Error:', error);
      if (!isLive(run)) {
        console.warn('[WebRTC] stale start error suppressed (run superseded)');
        releaseLateOf(run, Promise.resolve(), true);
        return false;
      }
      await cleanupFailedStart(run);
      releaseLateOf(run, Promise.resolve(), true);
      if (!options.byReconnect) showFailure(error);
      return false;
    }
  }

  function releaseLateOf(run: number | null, afterStop: Promise<unknown>, last = false): void {
    if (run === null) return;
    lateReleases.get(run)?.(afterStop);
    if (last) lateReleases.delete(run);
  }

  function forgetSegmentKeysIfStale(): void {
    if (!segmentKeysStale) return;
    segmentKeysStale = false;
    seams().transcript.clearSegmentKeys();
  }

  /**
   * A source's track ended by itself (device removed, host capture gone): the recording ends as by
   * Stop, and says why. The first source to end decides the message; the stop makes the other's moot.
   */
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

  /** Every session the run learned that nobody has released yet. */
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

  /** A stopped start's late objects: the stop that ended it could not see them. */
  async function releaseLateDesktop(run: number, live: DesktopLive, ids: LearnedSessions): Promise<void> {
    releaseLearned(ids, ['desktop']);
    closePc(live.pc);
    const cleanup = live.cleanup;
    live.cleanup = null;
    if (cleanup) {
      await nativeFor(run).stopAudioCapture('loopback').catch(() => {});
      await runCleanup(cleanup);
    }
    stopTracks(live.stream);
  }

  function releaseLateMic(live: MicLive, ids: LearnedSessions): void {
    releaseLearned(ids, ['mic']);
    closePc(live.pc);
  }

  async function cleanupFailedStart(run: number): Promise<void> {
    stopExpected = true;
    if (liveRun === run) liveRun = null;
    releaseLateOf(run, Promise.resolve());
    if (pendingHandOverRun === run) pendingHandOverRun = null;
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
    releaseLearned(learned);
    const signaling = mic.live.signaling;
    mic.live = emptyMicLive();
    mic.track = null;
    mic.cleanup = null;
    mic.backend = null;
    desktop.live = emptyDesktopLive();
    await signaling.unsubscribe().catch(() => {});
    await deps.mixer.stop().catch(() => {});
    store.set({ startedSources: { mic: false, desktop: false }, isAudioRecording: false });
    setPhase('idle');
    store.set({ isDataChannelReady: true });
  }

  /** `onPoll` lets a window close that joins the stop during the wait release the sessions at once. */
  async function waitForPendingTranslations(onPoll: () => void): Promise<void> {
    console.log('[Stop] Waiting for pending translations...');
    for (let waited = 0; waited < PENDING_TRANSLATION_WAIT_MS; waited += PENDING_TRANSLATION_POLL_MS) {
      if (seams().transcript.untranslatedIndices().length === 0) return;
      await sleep(PENDING_TRANSLATION_POLL_MS);
      onPoll();
    }
  }

  async function translateTheRest(): Promise<void> {
    console.log('[Stop] Checking for untranslated segments...');
    const transcript = seams().transcript;
    const indices = transcript.untranslatedIndices();
    const ctx = { ...deps.seamContext(), glossaryTerms: lastGlossaryTerms };
    // Speech is not logged: the index and the length of its text only.
    const jobs = indices.map((i) => {
      console.log(`[Stop] Translating segment ${i}: (${transcript.textAt(i).length} characters)`);
      return seams().translateSegment(ctx, i);
    });
    const results = await Promise.allSettled(jobs);
    results.forEach((r) => {
      if (r.status === 'rejected') console.error('[Stop] Fallback translation failed:', r.reason);
    });
    if (indices.length > 0) console.log(`[Stop] Completed ${indices.length} fallback translations`);
  }

  function userStop(): void {
    stopIsUser = true;
    runNumber++;
    store.set({ runNumber });
    stopExpected = true;
    seams().reconnection.cancel();
  }

  function stopRealtimeSession(userInitiated = false, options: StopOptions = {}): Promise<void> {
    const prior = stopInFlight;
    // A second Stop of the same run (a double click, a window close during a Stop) joins the one
    // under way. A run started during that stop's translations gets a stop of its own.
    if (prior && startsAccepted === startsAtStopInFlight) {
      if (userInitiated && !stopIsUser) userStop();
      if (options.releaseBeforeTranslations) releaseEarly = true;
      return prior;
    }
    stopIsUser = false;
    if (options.releaseBeforeTranslations) releaseEarly = true;
    else if (!prior) releaseEarly = false;
    startsAtStopInFlight = startsAccepted;
    const ending = liveRun;
    if (ending !== null) drainingRuns.add(ending);
    const stop = stopSteps(userInitiated, prior).finally(() => {
      if (stopInFlight === stop) stopInFlight = null;
      if (ending !== null) drainingRuns.delete(ending);
    });
    stopInFlight = stop;
    releaseLateOf(ending, stop);
    return stop;
  }

  /** `prior`: the stop of an earlier run still finishing; this one's translations wait for it. */
  async function stopSteps(userInitiated: boolean, prior: Promise<void> | null): Promise<void> {
    const startsAtStop = startsAccepted;
    // 1-2 (a stop of any kind ends a start still under way, whose late objects it then releases)
    pendingHandOverRun = null;
    liveRun = null;
    setPhase('stopping');
    if (userInitiated) userStop();
    else if (startInProgress === runNumber) {
      runNumber++;
      store.set({ runNumber });
    }
    // 3
    const micStream = mic.live.stream;
    // An ended microphone (unplugged) is no use to the idle pass-through: its end is not reported twice.
    const micIsLive = micStream !== null && micStream.getAudioTracks().every((track) => track.readyState !== 'ended');
    const keepMicLive = shell.isDesktopApp && seams().isVirtualMicInstalled() && micIsLive && mic.backend !== null;
    if (keepMicLive && micStream && mic.backend) {
      micStream.getAudioTracks().forEach((track) => {
        track.enabled = true;
      });
      const capture = { stream: micStream, cleanup: mic.cleanup, backend: mic.backend };
      void seams().idleMic.giveBack(capture).catch((error) => console.error('[PassThrough] hand-back failed:', error));
      mic.cleanup = null;
      mic.backend = null;
    }
    // 4
    if (mic.cleanup || desktop.live.cleanup || keepMicLive) {
      await deps.native.stopAudioCapture(keepMicLive ? 'loopback' : null).catch(() => {});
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
    releaseSessionsInBackground(desktopLive, '[Desktop Cloudflare] Cleanup error:', '[Desktop Backend] Cleanup error:');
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
    segmentKeysStale = true;
    store.set({ isDataChannelReady: false, isAudioRecording: false });
    setPhase('idle');
    store.set({ startedSources: { mic: false, desktop: false } });
    // The transcript's translations, one stop after the other.
    if (prior) await prior.catch(() => {});
    // 10-12 (on a window close the sessions go first, so the hold never leaves them open)
    const releaseMic = () => releaseSessionsInBackground(micLive, '[Cloudflare] Cleanup error:', '[Backend] Cleanup error:');
    if (releaseEarly) releaseMic();
    await waitForPendingTranslations(() => releaseEarly && releaseMic());
    await translateTheRest();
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
    // A recording started meanwhile owns the segment keys and the button now.
    if (startsAccepted === startsAtStop) {
      forgetSegmentKeysIfStale();
      store.set({ isDataChannelReady: true });
    }
    console.log('[Stop] Cleanup complete');
  }

  function openForcedUpdate(minVersion?: string): void {
    store.set({ minVersion: minVersion ?? store.get().minVersion ?? 'required', isUpdateDialogOpen: true });
  }

  function selectMic(deviceId: string): void {
    store.set({ selectedMicId: deviceId });
    updateSettings({ audioDeviceId: deviceId });
  }

  /** A switched web-view capture: its track is the session's microphone track, muted as the switch says. */
  function adoptMicStream(stream: MediaStream): void {
    mic.live.stream = stream;
    const track = stream.getAudioTracks()[0] ?? null;
    mic.track = track;
    if (track) track.enabled = !settings().isMicMuted;
  }

  async function chooseMic(deviceId: string, listed: ReadonlyArray<{ deviceId: string; label: string }>): Promise<void> {
    const label = listed.find((d) => d.deviceId === deviceId)?.label ?? '';
    await chooseMicrophone(
      {
        isDesktopApp: shell.isDesktopApp,
        isWindowsApp: shell.isWindowsApp,
        isIOS: typeof navigator !== 'undefined' && /iPhone|iPad|iPod/.test(navigator.userAgent),
        isRecording: () => store.get().isAudioRecording,
        recordingMic: () => ({ backend: mic.backend, stream: mic.live.stream, pc: mic.live.pc ?? null }),
        passThroughBackend: () => seams().idleMic.heldBackend?.() ?? null,
        reopenPassThrough: async () => seams().idleMic.reopen?.(),
        select: selectMic,
        adoptStream: adoptMicStream,
        native: deps.native,
        media: deps.media,
        alert: (key) => deps.alert(deps.t()(key)),
        firstListedId: () => listed[0]?.deviceId ?? '',
      },
      { deviceId, label },
    );
  }

  function updateSettings(change: Partial<SessionSettings>): void {
    const next = { ...settings(), ...change };
    store.set({ settings: next });
    if (change.isMicMuted !== undefined && mic.track) mic.track.enabled = !next.isMicMuted;
    if (change.isDesktopMuted !== undefined && desktop.live.track) desktop.live.track.enabled = !next.isDesktopMuted;
  }

  /**
   * One Start request at a time: a second click while the first still asks the services (credit,
   * glossary, document) is ignored. The start itself guards its own phase.
   */
  async function oneStartRequest<T>(request: () => Promise<T | null>): Promise<T | null> {
    if (phase !== 'idle') {
      console.warn(DUPLICATE_START_WARNING);
      return null;
    }
    if (startRequestPending) return null;
    startRequestPending = true;
    try {
      return await request();
    } finally {
      if (!heldForAutoStart) startRequestPending = false;
    }
  }

  function releaseAutoStartHold(): void {
    if (!heldForAutoStart) return;
    heldForAutoStart = false;
    startRequestPending = false;
  }

  /** The auto-start on "/r" (its mark already taken): the glossary, then the start. */
  async function autoStart(): Promise<void> {
    let terms: string[];
    try {
      terms = await seams().buildGlossaryTerms(deps.seamContext());
    } catch (error) {
      releaseAutoStartHold();
      throw error;
    }
    lastGlossaryTerms = terms;
    const started = startRealtimeSession({ glossaryTerms: terms });
    // The phase has left "idle" (or the start was refused): the phase guards from here.
    releaseAutoStartHold();
    await started;
  }

  async function onStartRecording(): Promise<void> {
    // Until the stored segments are in, the page does not know what the document holds: the
    // segment indexes and the elapsed time it would send start over as in an empty document.
    if (store.get().documentLoad !== 'none') {
      console.warn(`[WebRTC] Start refused: the open document is ${store.get().documentLoad === 'loading' ? 'still loading' : 'not loaded'}`);
      return;
    }
    if (store.get().minVersion !== null) {
      store.set({ isUpdateDialogOpen: true });
      return;
    }
    const terms = await oneStartRequest(async () => {
      const ctx = deps.seamContext();
      if (!(await seams().checkCredit(ctx))) return null;
      return seams().buildGlossaryTerms(ctx);
    });
    if (terms === null) return;
    lastGlossaryTerms = terms;
    await startRealtimeSession({ glossaryTerms: terms });
  }

  async function onCreateNewDoc(): Promise<void> {
    await oneStartRequest(async () => {
      const ctx = deps.seamContext();
      if (!(await seams().checkCredit(ctx))) return null;
      const s = settings();
      store.set({ autoStartArmed: true });
      const moved = await seams().createDocumentAndRecord(ctx, {
        mode: s.mode, inputLang: s.inputLang, outputLang: s.outputLang, enableTTS: s.enableTTS,
        deviceId: store.get().selectedMicId || null,
      });
      if (moved && store.get().autoStartArmed) heldForAutoStart = true;
      return null;
    });
  }

  let lastGlossaryTerms: readonly string[] = [];

  const engine: SessionEngine = {
    startRealtimeSession: async (options) => {
      if (options?.glossaryTerms) lastGlossaryTerms = options.glossaryTerms;
      return startRealtimeSession(options?.glossaryTerms || !options?.byReconnect ? options : { ...options, glossaryTerms: lastGlossaryTerms });
    },
    stopRealtimeSession,
    cleanupFailedStart,
    onStartRecording,
    onCreateNewDoc,
    onStopRecording: () => stopRealtimeSession(true),
    updateSettings,
    selectMic,
    chooseMic,
    setLevel: (source, level) => store.levels.set(source, level),
    setWebRtcBase: (base) => {
      if (!store.get().isAudioRecording) store.set({ webRtcBase: base });
    },
    // The computer-sound voice takes the volume when it starts.
    setTtsVolume: (percent) => {
      mic.tts.setVolume(percent);
      deps.mixer.setTtsVolume?.(percent);
    },
    closeErrorDialog: () => store.set({ errorDialog: null }),
    setUpdateDialogOpen: (open) => store.set({ isUpdateDialogOpen: open }),
    getBackendSessionIds: () =>
      [mic.live.backendSessionId, desktop.live.backendSessionId].filter((id): id is string => typeof id === 'string' && id !== ''),
    getMicPeerConnection: () => mic.live.pc ?? null,
    immediate: () => ({ phase, runNumber, stopExpected, pendingHandOverRun }),
    clearPendingHandOver: (run) => {
      if (run === undefined || pendingHandOverRun === run) pendingHandOverRun = null;
    },
    openForcedUpdate,
    autoStart,
  };
  store.setActions(engine);
  return engine;
}
