// The session engine: one run-state record (run-state.ts) and the units that move it, the start,
// the stop and the releases, composed into the actions the views call. No React: the page wires
// it (lib/session-wiring) and the tests wire it to fakes.
import { createEngineContext } from './engine-context';
import type { EngineDeps, SessionEngine } from './engine-deps';
import { createMicControls } from './mic-controls';
import { createRunRelease, type RunRelease } from './release-run';
import { createStartRequests } from './start-requests';
import { createRunStart } from './start-run';
import { createRunStop } from './stop-run';
import type { SessionSource } from './types';
import { ignoreError } from '@/lib/errors/ignore-error';

export type { EngineDeps, MixerPort, PipelinePort, SessionEngine, ShellFlags, StopOptions } from './engine-deps';
export { MIXER_RETRY_DELAYS_MS } from './start-mixer';
export { START_STEPS_LIMIT_MS } from './start-run';
export { PENDING_TRANSLATION_POLL_MS, PENDING_TRANSLATION_WAIT_MS } from './stop-run';

export function createSessionEngine(deps: EngineDeps): SessionEngine {
  // The runs tell their releases of every session they learn; no run exists before both are made.
  let learned: RunRelease['sessionLearned'] = () => {};
  const ctx = createEngineContext(deps, (held, source, kind, id) => learned(held, source, kind, id));
  const { store, seams } = ctx;

  const release = createRunRelease(ctx);
  learned = release.sessionLearned;
  const stop = createRunStop(ctx, release);
  const controls = createMicControls(ctx);
  const openForcedUpdate = (minVersion?: string) =>
    store.set({ minVersion: minVersion ?? store.get().minVersion ?? 'required', isUpdateDialogOpen: true });
  const start = createRunStart(ctx, {
    release,
    forgetSegmentKeysIfStale: stop.forgetSegmentKeysIfStale,
    selectMic: controls.selectMic,
    openForcedUpdate,
    captureLost: stop.captureLost,
  });
  // The starts under way: a way out waits for what their pipelines still learn.
  const starts = new Set<Promise<boolean>>();
  const startTracked: typeof start = (options) => {
    const started = start(options);
    starts.add(started);
    void started.catch((error) => ignoreError('the caller of the start sees its failure: the set only forgets it', error, 'debug')).finally(() => starts.delete(started));
    return started;
  };
  const requests = createStartRequests(ctx, startTracked);
  const backendSessionIdOf = (source: SessionSource) => ctx.current()[source].live.backendSessionId || null;
  const currentBackendId = (source: SessionSource) => {
    const id = backendSessionIdOf(source);
    return id !== null && !ctx.current().released.has(id) ? id : null;
  };

  async function quiet(): Promise<void> {
    while (starts.size > 0 || release.busy()) await Promise.allSettled([...starts, release.settled()]);
  }

  async function stopForExit(): Promise<void> {
    release.releaseAllNow(ctx.current());
    const { phase, stop: stopUnderWay } = ctx.state();
    if (phase !== 'idle' || stopUnderWay !== null) {
      await stop.stopRealtimeSession(true, { releaseBeforeTranslations: true }).catch((error) => console.error('[Stop] failed:', error));
    }
    await quiet();
  }

  const engine: SessionEngine = {
    // A reconnection's start keeps the glossary of the recording it restarts.
    startRealtimeSession: (options) =>
      startTracked(options?.glossaryTerms || !options?.byReconnect ? options : { ...options, glossaryTerms: ctx.current().glossaryTerms }),
    stopRealtimeSession: stop.stopRealtimeSession,
    ...requests,
    onStopRecording: () => stop.stopRealtimeSession(true),
    ...controls,
    setLevel: (source, level) => store.levels.set(source, level),
    setWebRtcBase: (base) => {
      if (!ctx.state().audioRecording) store.set({ webRtcBase: base });
    },
    // The computer-sound voice takes the volume when it starts.
    setTtsVolume: (percent) => {
      ctx.current().mic.tts.setVolume(percent);
      deps.mixer.setTtsVolume?.(percent);
    },
    closeErrorDialog: () => store.set({ errorDialog: null }),
    setUpdateDialogOpen: (open) => store.set({ isUpdateDialogOpen: open }),
    retryReconnect: () => seams.reconnection.retry(),
    stopIdleMic: () => seams.idleMic.stop(),
    getBackendSessionIds: () => [currentBackendId('mic'), currentBackendId('desktop')].filter((id): id is string => id !== null),
    releaseByBeacon: () => release.releaseByBeacon(ctx.current()),
    holdsSessions: () => ctx.state().phase !== 'idle' || ctx.state().stop !== null || starts.size > 0 || release.busy(),
    stopForExit,
    releaseLeftSessions: () => release.releaseLeftSessions(),
    backendSessionIdOf,
    getMicPeerConnection: () => ctx.current().mic.live.pc ?? null,
    immediate: () => {
      const { phase, runNumber, stopExpected } = ctx.state();
      return { phase, runNumber, stopExpected };
    },
    openForcedUpdate,
  };
  store.setActions(engine);
  return engine;
}
