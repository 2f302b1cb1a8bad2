// What the media-server stand-in's routes share: the scripts, the request log, the peers and the
// backend sessions, all cleared by a reset.
import type wrtc from '@roamhq/wrtc';
import { createBackendSessions } from './backend-sessions';
import type { MediaReply } from './media-reply';
import type { EventScript, MediaRequest, MediaRoute, MediaServerOptions, SfuPeer, Voice } from './media-server-types';
import { createEventTap, type EventTap } from './session-event-tap';
import { createSharePublisher, type SharePublisher } from './share-publisher';

export interface Peer extends SfuPeer {
  number: number;
  channels: Map<string, RTCDataChannel>;
  localCandidates: RTCIceCandidate[];
  pendingRemote: RTCIceCandidateInit[];
  timers: Set<ReturnType<typeof setInterval>>;
  subscribed: boolean;
  heardClient: boolean;
  voiceSource: InstanceType<typeof wrtc.nonstandard.RTCAudioSource> | null;
  sinks: Array<{ stop(): void }>;
  signalling: boolean;
  /** The output language code its subscribe asked for. */
  outputLang: string;
  /** Stretches of speech the session has answered, and the content index its first one takes. */
  stretches: number;
  firstContentIndex: number;
  /** Whether its subscribe asked for the broadcast to viewers. */
  broadcast: boolean;
}

export interface MediaServerState {
  options: MediaServerOptions;
  voice: Voice;
  scripts: Map<MediaRoute, { replies: MediaReply[]; used: number }>;
  eventScript: EventScript;
  log: MediaRequest[];
  peers: Map<string, Peer>;
  /** Peers made so far: the next one's number. */
  counter: number;
  sessions: ReturnType<typeof createBackendSessions>;
  /** Speech events only for the microphone's sessions, not the computer sound's. */
  speechOfMicrophoneOnly: boolean;
  share: SharePublisher | null;
  tap: EventTap;
}

export function createMediaServerState(options: MediaServerOptions): MediaServerState {
  return {
    options,
    voice: options.voice ?? { kind: 'tone' },
    scripts: new Map(),
    eventScript: {},
    log: [],
    peers: new Map(),
    counter: 0,
    sessions: createBackendSessions(),
    speechOfMicrophoneOnly: false,
    share: options.db ? createSharePublisher(options.db) : null,
    tap: createEventTap(options.sessionEvents),
  };
}

/** The route's scripted replies in order, the last repeating; none scripted answers as generated. */
export function nextReply(state: MediaServerState, route: MediaRoute): MediaReply {
  const entry = state.scripts.get(route);
  return entry ? entry.replies[Math.min(entry.used++, entry.replies.length - 1)] : {};
}

export function closePeers(state: MediaServerState) {
  for (const peer of state.peers.values()) {
    for (const timer of peer.timers) clearInterval(timer);
    for (const sink of peer.sinks) sink.stop();
    peer.pc.close();
  }
  state.peers.clear();
}

/** What a route does when its reply is OK; answers the JSON answer. */
export type RouteAction = (peer: Peer | undefined, json: Record<string, unknown>, body: string) => Promise<unknown>;
export type RouteActions = Partial<Record<MediaRoute, RouteAction>>;
