// The session engine's shared shapes: what the engine, its views and the modules that plug into
// it (see seams.ts) all speak.
export type SessionPhase = 'idle' | 'starting' | 'recording' | 'stopping';

export type SessionSource = 'mic' | 'desktop';

/** The reconnection badge's phase; "idle" hides it. */
export type ReconnectPhase = 'idle' | 'waiting' | 'reconnecting' | 'failed';

export type { MicBackend, MicCapture } from '@/lib/mic-capture/capture-ports';

export type AppChannel = 'stable' | 'beta';

export interface StartedSources {
  mic: boolean;
  desktop: boolean;
}

/** The session settings kept under "lc_last_settings". */
export interface SessionSettings {
  mode: 'offline' | 'online';
  inputLang: string;
  outputLang: string;
  enableTTS: boolean;
  desktopEnableTts: boolean;
  audioDeviceId: string;
  isPushToTalkEnabled: boolean;
  isFullscreenMode: boolean;
  fullscreenSplitRatio: number;
  isMicMuted: boolean;
  isDesktopMuted: boolean;
  speakerGender: 'male' | 'female' | 'unknown';
  interpreterVoice: 'female' | 'male';
  enableDiarization: boolean;
}

export interface DialogText {
  title: string;
  message: string;
}

/** What `startRealtimeSession` is asked to do. */
export interface StartOptions {
  glossaryTerms?: readonly string[];
  /** Made by the reconnection machine: it keeps its own reconnection and shows no dialog. */
  byReconnect?: boolean;
}
