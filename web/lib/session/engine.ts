// The session engine: one run-state record (run-state.ts) and the units that move it, the start,
// the stop and the releases, composed into the actions the views call. No React: the page wires
// it (lib/session-wiring) and the tests wire it to fakes.
import { createEngineContext } from './engine-context';
import type { EngineDeps, SessionEngine } from './engine-deps';
import { createMicControls } from './mic-controls';
import { createRunRelease } from './release-run';
import { createStartRequests } from './start-requests';
import { createRunStart } from './start-run';
import { createRunStop } from './stop-run';
import type { SessionSource } from './types';

export type { EngineDeps, MixerPort, PipelinePort, SessionEngine, ShellFlags, StopOptions } from './engine-deps';
export { MIXER_RETRY_DELAYS_MS } from './start-mixer';
export { START_STEPS_LIMIT_MS } from './start-run';
export { PENDING_TRANSLATION_POLL_MS, PENDING_TRANSLATION_WAIT_MS } from './stop-run';

export function createSessionEngine(deps: EngineDeps): SessionEngine {
  const ctx = createEngineContext(deps);
  const { store, seams } = ctx;

  const release = createRunRelease(ctx);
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
  const requests = createStartRequests(ctx, start);
  const backendSessionIdOf = (source: SessionSource) => ctx.current()[source].live.backendSessionId || null;

  const engine: SessionEngine = {
    // A reconnection's start keeps the glossary of the recording it restarts.
    startRealtimeSession: (options) =>
      start(options?.glossaryTerms || !options?.byReconnect ? options : { ...options, glossaryTerms: ctx.current().glossaryTerms }),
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
    getBackendSessionIds: () => [backendSessionIdOf('mic'), backendSessionIdOf('desktop')].filter((id): id is string => id !== null),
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
