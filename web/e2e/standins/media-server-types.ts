// What the media-server stand-in offers its tests: its routes, how they are scripted, and the peers
// it holds (media-server-standin.ts).
import type { MediaReply } from './media-reply';
import type { RealtimeDbStandIn } from './realtime-db-standin';
import type { SpeechDetectorOptions } from './speech-detector';

export type MediaRoute =
  | 'min-version' | 'ice-servers' | 'sessions/new' | 'tracks/push' | 'tracks/pull' | 'renegotiate'
  | 'subscribe' | 'datachannels/new' | 'session/read' | 'tracks/close' | 'cleanup' | 'cleanup-beacon'
  | 'heartbeat' | 'settings' | 'ptt';

export type { MediaReply };

/** Texts sent on a channel as soon as it is open at the stand-in. */
export interface EventScript {
  'oai-events'?: string[];
  subscribed?: string[];
}

/** `microphoneOnly`: no echo on the computer sound's session (its document number ends in
 *  "::desktop"), whose voice the speakers play and the computer sound would take in again. */
export type Voice = { kind: 'tone'; frequency?: number } | { kind: 'echo'; delayMs: number; microphoneOnly?: boolean };

export interface MediaRequest {
  route: MediaRoute | null;
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  json: unknown;
  preflight: boolean;
}

export interface SfuPeer {
  id: string;
  pc: RTCPeerConnection;
  docNum: string | null;
  /** The name its tracks/new push answered, once pushed. */
  trackName: string | null;
  /** Labels of the channels open at the stand-in ("server-events", "oai-events", "subscribed"). */
  openChannels: Set<string>;
  /**
   * Microphone audio played out: 10 ms frames and the largest magnitude (0 to 1). The receiver
   * plays silence on once its sender is gone, so the frames keep counting: whether the client
   * still sends is `rtpPackets`.
   */
  received: { frames: number; peak: number };
  /** The audio RTP packets that reached this peer so far. */
  rtpPackets(): Promise<number>;
  /** Client candidates taken from the database and added. */
  addedClientCandidates: string[];
  /** Own candidates sent through the database. */
  sentCandidates: string[];
  send(channel: 'oai-events' | 'subscribed', text: string): void;
  /** Closes the channel, as a server that drops it; answers whether it was open. */
  closeChannel(channel: 'server-events' | 'oai-events' | 'subscribed'): boolean;
}

export interface MediaServerStandIn {
  url: string;
  script(route: MediaRoute, replies: MediaReply[]): void;
  events(script: EventScript): void;
  requests(): MediaRequest[];
  callsTo(route: MediaRoute): MediaRequest[];
  peers(): SfuPeer[];
  /** Sends the texts now on the open channel of each peer (of that document number); answers the peers reached. */
  sendNow(channel: 'oai-events' | 'subscribed', texts: string[], docNum?: string): number;
  reset(): void;
  close(): Promise<void>;
}

export interface MediaServerOptions {
  /** Trickle ICE through this database stand-in (rows of "webrtc_signaling"). */
  db?: RealtimeDbStandIn;
  /** Candidates travel only through the database, both ways: none in the answers, and those of
   *  the client's offers are ignored. Without a database (or a document) ICE cannot complete. */
  trickleOnly?: boolean;
  voice?: Voice;
  /** The id the negotiated data channel gets. */
  dataChannelId?: number;
  /** The loopback port to listen on; 0 (the default) lets the system choose. */
  port?: number;
  /** Sends a transcript and an interpretation for each stretch of speech a session receives. */
  speechEvents?: SpeechDetectorOptions;
  /** Told every session event sent on a session of a document (the REST stand-in's document log). */
  sessionEvents?: (docNum: string, session: string, text: string) => void;
  /** The content index a document's new session numbers its speech from (default 0). */
  firstContentIndex?: (docNum: string) => number;
}
