// What the engine's units share: the deps, the one run-state record (the only place the run's
// flags live) and the objects the current recording holds.
import { emptyDesktopLive, type DesktopLive } from '@/lib/media-server/desktop-pipeline';
import { emptyMicLive, type MicLive } from '@/lib/media-server/mic-pipeline';
import { HiddenTtsAudio } from '@/lib/media-server/tts-playback';
import type { EngineDeps, ShellFlags } from './engine-deps';
import { noLearnedSessions, type LearnedSessions } from './learned-sessions';
import { initialRunState, type RunState } from './run-state';
import type { SeamContext, SessionSeams } from './seams';
import type { SessionStore } from './session-store';
import type { MicBackend, SessionSettings } from './types';

export interface HeldMic {
  live: MicLive;
  track: MediaStreamTrack | null;
  cleanup: (() => void | Promise<void>) | null;
  backend: MicBackend | null;
  tts: HiddenTtsAudio;
}

export interface HeldDesktop {
  live: DesktopLive;
  tts: HiddenTtsAudio;
}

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
  mic: HeldMic;
  desktop: HeldDesktop;
  /** What the current run learned of its server sessions. */
  learned: LearnedSessions;
  /** The recording's glossary terms, as the stop hands them to its translations. */
  glossaryTerms: readonly string[];
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export function createEngineContext(deps: EngineDeps): EngineContext {
  const { store } = deps;
  let record = initialRunState();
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
    mic: { live: emptyMicLive(), track: null, cleanup: null, backend: null, tts: new HiddenTtsAudio(deps.ttsVolume) },
    desktop: { live: emptyDesktopLive(), tts: new HiddenTtsAudio(deps.ttsVolume) },
    learned: noLearnedSessions(),
    glossaryTerms: [],
  };
}
