// The engine's observable state: one small store that the engine writes and the views (control
// bar, captions) read through `useSession`. Plain TypeScript, no React, so the engine and its
// tests use it directly.
import type { AppChannel, DialogText, ReconnectPhase, SessionPhase, SessionSettings, SessionSource, StartOptions, StartedSources } from './types';

export interface SessionSnapshot {
  /** The rendered phase (the engine's steps read the immediate one). */
  phase: SessionPhase;
  runNumber: number;
  isAudioRecording: boolean;
  /** False while a start connects and while a stop finishes: the Start/Stop button is disabled. */
  isDataChannelReady: boolean;
  startedSources: StartedSources;
  clientSessionId: string;
  elapsedSeconds: number;
  appVersion: string | null;
  appChannel: AppChannel;
  webRtcBase: string;
  /** The selected microphone's device id; empty for the default. */
  selectedMicId: string;
  settings: SessionSettings;
  /** The known minimum version when the forced update applies, else null. */
  minVersion: string | null;
  isUpdateDialogOpen: boolean;
  /** The start-failure dialog (desktop shell), or null. */
  errorDialog: DialogText | null;
  /** Set by the connected step; the caption views show the transcript panel. */
  isTranscriptVisible: boolean;
  /** Bumped by every connected step: the push-to-talk hint starts over. */
  pttHintResets: number;
  /** The browser layout's tab: live captions or the summary. */
  activeTab: SessionTab;
  reconnectPhase: ReconnectPhase;
  /** The "Recording stopped" dialog: the server ended the recording (it went on elsewhere). */
  isRecordingStoppedOpen: boolean;
  /** The open document's stored segments: still loading, failed to load, or nothing pending. */
  documentLoad: DocumentLoad;
  /** Bumped by the user's retry of a failed load: the loader opens the document again. */
  documentLoadRetries: number;
}

export type DocumentLoad = 'none' | 'loading' | 'failed';

export type SessionTab = 'realtime' | 'summary';

/** What the views may ask of the engine. */
export interface SessionActions {
  startRealtimeSession(options?: StartOptions): Promise<boolean>;
  stopRealtimeSession(userInitiated?: boolean): Promise<void>;
  /** The record button on "/r". */
  onStartRecording(): Promise<void>;
  /** The record button elsewhere: credit check, new document, "/r?...&rec=true". */
  onCreateNewDoc(): Promise<void>;
  /** The record button while recording: a user Stop. */
  onStopRecording(): Promise<void>;
  updateSettings(change: Partial<SessionSettings>): void;
  selectMic(deviceId: string): void;
  /** The user chose a microphone of `listed` (also while a recording or the idle pass-through runs). */
  chooseMic(deviceId: string, listed: ReadonlyArray<{ deviceId: string; label: string }>): Promise<void>;
  setLevel(source: SessionSource, level: number): void;
  /** The hidden server picker: changes the base only while not recording. */
  setWebRtcBase(base: string): void;
  /** Applies a new interpreter-voice volume (0-100) to the running voice and the mixer's monitor. */
  setTtsVolume(percent: number): void;
  closeErrorDialog(): void;
  setUpdateDialogOpen(open: boolean): void;
  /** The reconnection badge's button after the automatic tries failed. */
  retryReconnect(): void;
  /** Releases the idle microphone pass-through (the device flows' driver changes). */
  stopIdleMic(): Promise<void>;
  /** The current backend session ids, the microphone's first, empty and released ones left out. */
  getBackendSessionIds(): string[];
  /** The page goes away for good: a release beacon for each session of the recording not released yet. */
  releaseByBeacon(): void;
  /** The backend session id of one source, or null while it is not known. */
  backendSessionIdOf(source: SessionSource): string | null;
  /** The microphone's peer connection while a session holds one, else null. */
  getMicPeerConnection(): RTCPeerConnection | null;
  /** The values the asynchronous steps read (not the rendered ones). */
  immediate(): { phase: SessionPhase; runNumber: number; stopExpected: boolean };
}

export function formatElapsed(seconds: number): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(Math.floor(seconds / 60))} : ${two(seconds % 60)}`;
}

/** A start, a recording or a stop is under way (the recording flag is on only within them). */
export function isSessionActive(snapshot: Pick<SessionSnapshot, 'phase'>): boolean {
  return snapshot.phase !== 'idle';
}

/** The record button is usable only while the data channel is ready. */
export function isRecordButtonDisabled(snapshot: SessionSnapshot): boolean {
  return !snapshot.isDataChannelReady;
}

/**
 * The level meters' targets, 0..1, per source. They change many times a second while recording,
 * and only the meters draw them: kept out of the rendered state, so that a level re-renders no view.
 */
export interface LevelFeed {
  get(source: SessionSource): number;
  set(source: SessionSource, level: number): void;
  subscribe(listener: (source: SessionSource, level: number) => void): () => void;
}

export function createLevelFeed(): LevelFeed {
  const levels: Record<SessionSource, number> = { mic: 0, desktop: 0 };
  const listeners = new Set<(source: SessionSource, level: number) => void>();
  return {
    get: (source) => levels[source],
    set(source, level) {
      levels[source] = level;
      for (const listener of [...listeners]) listener(source, level);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

export interface SessionStore {
  get(): SessionSnapshot;
  set(change: Partial<SessionSnapshot>): void;
  subscribe(listener: () => void): () => void;
  levels: LevelFeed;
  actions: SessionActions;
  /** The engine installs its actions here when it is created. */
  setActions(actions: SessionActions): void;
}

const IDLE_ACTIONS: SessionActions = {
  startRealtimeSession: async () => false,
  stopRealtimeSession: async () => {},
  onStartRecording: async () => {},
  onCreateNewDoc: async () => {},
  onStopRecording: async () => {},
  updateSettings: () => {},
  selectMic: () => {},
  chooseMic: async () => {},
  setLevel: () => {},
  setWebRtcBase: () => {},
  setTtsVolume: () => {},
  closeErrorDialog: () => {},
  setUpdateDialogOpen: () => {},
  retryReconnect: () => {},
  stopIdleMic: async () => {},
  getBackendSessionIds: () => [],
  releaseByBeacon: () => {},
  backendSessionIdOf: () => null,
  getMicPeerConnection: () => null,
  immediate: () => ({ phase: 'idle', runNumber: 0, stopExpected: false }),
};

export const DEFAULT_SETTINGS: SessionSettings = {
  mode: 'offline',
  inputLang: 'English',
  outputLang: '한국어',
  enableTTS: true,
  desktopEnableTts: false,
  audioDeviceId: '',
  isPushToTalkEnabled: true,
  isFullscreenMode: false,
  fullscreenSplitRatio: 0.65,
  isMicMuted: false,
  isDesktopMuted: false,
  speakerGender: 'unknown',
  interpreterVoice: 'female',
  enableDiarization: false,
};

export function initialSnapshot(change: Partial<SessionSnapshot> = {}): SessionSnapshot {
  return {
    phase: 'idle',
    runNumber: 0,
    isAudioRecording: false,
    isDataChannelReady: true,
    startedSources: { mic: false, desktop: false },
    clientSessionId: '',
    elapsedSeconds: 0,
    appVersion: null,
    appChannel: 'stable',
    webRtcBase: '',
    selectedMicId: '',
    settings: DEFAULT_SETTINGS,
    minVersion: null,
    isUpdateDialogOpen: false,
    errorDialog: null,
    isTranscriptVisible: false,
    pttHintResets: 0,
    activeTab: 'realtime',
    reconnectPhase: 'idle',
    isRecordingStoppedOpen: false,
    documentLoad: 'none',
    documentLoadRetries: 0,
    ...change,
  };
}

export function createSessionStore(initial: Partial<SessionSnapshot> = {}): SessionStore {
  let snapshot = initialSnapshot(initial);
  const listeners = new Set<() => void>();
  const store: SessionStore = {
    get: () => snapshot,
    set(change) {
      const next = { ...snapshot, ...change };
      const changed = (Object.keys(change) as Array<keyof SessionSnapshot>).some((key) => next[key] !== snapshot[key]);
      if (!changed) return;
      snapshot = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    levels: createLevelFeed(),
    actions: IDLE_ACTIONS,
    setActions(actions) {
      store.actions = actions;
    },
  };
  return store;
}
