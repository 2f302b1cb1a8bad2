// What the session engine is built from: the store, its collaborators and the ports to the
// browser, the host and the media server. Tests hand in fakes of every one.
import type { MediaServerClient } from '@/lib/media-server/client';
import type { DesktopPipelineOptions, DesktopLive } from '@/lib/media-server/desktop-pipeline';
import type { MicConnectionOptions, MicLive, MicPipelineOptions } from '@/lib/media-server/mic-pipeline';
import type { PipelineTexts } from '@/lib/media-server/pipeline-texts';
import type { SignalingDatabase } from '@/lib/media-server/signaling-database';
import type { TtsHandoff } from '@/lib/media-server/tts-playback';
import type { Translate } from '@/lib/i18n/LanguageProvider';
import type { IceServerCache } from './ice-servers';
import type { LiveSessionRecord } from './live-session-record';
import type { MediaDevicesLike, NativeCaptureLike } from '@/lib/mic-capture/capture-ports';
import type { SeamContext, SessionSeams } from './seams';
import type { SessionActions, SessionStore } from './session-store';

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
  /** A browser on an iPhone, iPad or iPod: a microphone is asked for by its plain id. */
  isIOS: boolean;
}

export interface EngineDeps {
  store: SessionStore;
  seams: SessionSeams;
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
  /** The backend sessions held, where the next start finds what a killed run left. */
  liveSessions: LiveSessionRecord;
  sleep?: (ms: number) => Promise<void>;
}

export interface StopOptions {
  /** The window closes: the server sessions are released before the wait for translations. */
  releaseBeforeTranslations?: boolean;
}

export interface SessionEngine extends SessionActions {
  stopRealtimeSession(userInitiated?: boolean, options?: StopOptions): Promise<void>;
  /** The forced-update dialog with a known (or "required") minimum version. */
  openForcedUpdate(minVersion?: string): void;
  /** The auto-start on "/r", once it has taken the mark. */
  autoStart(): Promise<void>;
  /** The auto-start mark (set at mount and by a Start on "/"): taken once; answers whether it was set. */
  takeAutoStartMark(): boolean;
  /** A recording, a start or a stop is under way, or a release has not been answered yet. */
  holdsSessions(): boolean;
  /**
   * A way out (the window closes, the session component goes away): every session the recording
   * holds is released at once, then the stop runs. Answers once the stop has finished, no start
   * is under way and every release request has been answered.
   */
  stopForExit(): Promise<void>;
  /** Releases, once, the sessions that an earlier run of the program left open (it was killed). */
  releaseLeftSessions(): void;
}
