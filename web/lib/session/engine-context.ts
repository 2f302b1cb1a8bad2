// What the engine's units share: the deps, the one run-state record (the only place the run's
// flags live) and the latest run's resources, which only an accepted start replaces.
import type { EngineDeps, ShellFlags } from './engine-deps';
import { initialRunState, type RunState } from './run-state';
import { newRunResources, type RunResources, type SessionLearned } from './run-resources';
import type { SeamContext, SessionSeams } from './seams';
import type { SessionSnapshot, SessionStore } from './session-store';
import type { SessionSettings } from './types';

export interface EngineContext {
  deps: EngineDeps;
  store: SessionStore;
  shell: ShellFlags;
  seams: SessionSeams;
  seamContext: () => SeamContext;
  sleep: (ms: number) => Promise<void>;
  /** The record as the asynchronous steps read it at once (the store holds the rendered copies). */
  state(): RunState;
  /**
   * Makes `next` the record. What the store shows of it (phase, run number, recording, button,
   * started sources) is written here only, in one change with `alongside`.
   */
  commit(next: RunState, alongside?: Partial<SessionSnapshot>): void;
  settings(): SessionSettings;
  /** The latest accepted run's resources (an empty set before the first): what the user's controls act on. */
  current(): RunResources;
  /** The resources of the accepted start of `run`, which become the current ones. */
  openRun(run: number, glossaryTerms: readonly string[]): RunResources;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** `onLearned`: told of every server session a run learns. */
export function createEngineContext(deps: EngineDeps, onLearned: SessionLearned): EngineContext {
  const { store } = deps;
  let record = initialRunState();
  let current = newRunResources(0, [], deps.ttsVolume, onLearned);
  return {
    deps,
    store,
    shell: deps.shell,
    seams: deps.seams,
    seamContext: deps.seamContext,
    sleep: deps.sleep ?? defaultSleep,
    state: () => record,
    commit(next, alongside = {}) {
      const before = record;
      record = next;
      const change: Partial<SessionSnapshot> = { ...alongside };
      if (next.phase !== before.phase) change.phase = next.phase;
      if (next.runNumber !== before.runNumber) change.runNumber = next.runNumber;
      if (next.audioRecording !== before.audioRecording) change.isAudioRecording = next.audioRecording;
      if (next.dataChannelReady !== before.dataChannelReady) change.isDataChannelReady = next.dataChannelReady;
      if (next.startedSources !== before.startedSources) change.startedSources = next.startedSources;
      if (Object.keys(change).length > 0) store.set(change);
    },
    settings: () => store.get().settings,
    current: () => current,
    openRun(run, glossaryTerms) {
      current = newRunResources(run, glossaryTerms, deps.ttsVolume, onLearned);
      return current;
    },
  };
}
