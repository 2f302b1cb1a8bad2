// What the engine's units share: the deps, the one run-state record (the only place the run's
// flags live) and the latest run's resources, which only an accepted start replaces.
import type { EngineDeps, ShellFlags } from './engine-deps';
import { initialRunState, type RunState } from './run-state';
import { newRunResources, type RunResources } from './run-resources';
import type { SeamContext, SessionSeams } from './seams';
import type { SessionStore } from './session-store';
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
  /** Makes `next` the record; a changed phase or run number goes to the store. */
  commit(next: RunState): void;
  settings(): SessionSettings;
  /** The latest accepted run's resources (an empty set before the first): what the user's controls act on. */
  current(): RunResources;
  /** The resources of the accepted start of `run`, which become the current ones. */
  openRun(run: number, glossaryTerms: readonly string[]): RunResources;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createEngineContext(deps: EngineDeps): EngineContext {
  const { store } = deps;
  let record = initialRunState();
  let current = newRunResources(0, [], deps.ttsVolume);
  return {
    deps,
    store,
    shell: deps.shell,
    seams: deps.seams,
    seamContext: deps.seamContext,
    sleep: deps.sleep ?? defaultSleep,
    state: () => record,
    commit(next) {
      const changed: { phase?: RunState['phase']; runNumber?: number } = {};
      if (next.phase !== record.phase) changed.phase = next.phase;
      if (next.runNumber !== record.runNumber) changed.runNumber = next.runNumber;
      record = next;
      if (changed.phase !== undefined || changed.runNumber !== undefined) store.set(changed);
    },
    settings: () => store.get().settings,
    current: () => current,
    openRun(run, glossaryTerms) {
      current = newRunResources(run, glossaryTerms, deps.ttsVolume);
      return current;
    },
  };
}
