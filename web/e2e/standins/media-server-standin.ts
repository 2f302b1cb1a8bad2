// A stand-in for the WebRTC media server on 127.0.0.1 that is a real WebRTC peer (@roamhq/wrtc):
// every path of the media-server contract, one peer connection per SFU session. It answers the
// client's offer, measures the microphone audio it receives, opens the negotiated data channel,
// sends an interpreter voice (a tone, or the received audio played back after a delay) on the
// TTS track the client pulls, sends scripted session events when the channels open, and
// exchanges ICE candidates through the realtime-database stand-in when it is given one. With
// `speechEvents` it finds stretches of speech in what each session receives and sends a
// transcript and its interpretation at the end of each (local-speech-events.ts).
//
// Each route is scripted like the REST stand-in (replies in order, the last repeating): status,
// delay, fields omitted from or set over the generated answer, or a raw answer text. A non-OK
// status skips what the route would do. Every request is logged. Only loopback candidates are
// offered or accepted, so media never leaves the machine. With a database, the captions of a
// shared recording go to its viewers too (share-publisher.ts).
//   POST /__control/script {route, replies}   POST /__control/events {events}
//   GET  /__control/requests                  POST /__control/reset
//   GET  /__control/peers (each peer's id, number, received audio, document number, open channels,
//        the last second heard and `rtpPackets`, the audio RTP packets that reached it)
//   POST /__control/send {channel, texts, docNum?}: sends now on that open channel of every
//        peer (of the document number, when given); answers {sent} (the peers reached); a text
//        larger than the page's max-message-size closes the channel instead (the page sees it)
//   POST /__control/speech-events {microphoneOnly?}: later sessions send a transcript for each
//        stretch of speech they receive (as in local mode), the computer sound's too unless told
// The backend sessions' liveness and their controls: backend-sessions.ts.
//   POST /__control/withhold {contentIndex, docNum?}: see session-event-tap.ts
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import wrtc from '@roamhq/wrtc';
import { createBackendSessions } from './backend-sessions';
import type { MediaReply } from './media-reply';
import { corsHeaders, readBody } from './http-helpers';
import { speechEvents } from './local-speech-events';
import type { RealtimeDbStandIn, Row } from './realtime-db-standin';
import { createEventTap, parseWithholdRule } from './session-event-tap';
import { createSharePublisher } from './share-publisher';
import { createSpeechDetector, LOCAL_SPEECH, type SpeechDetectorOptions } from './speech-detector';
import { lastSecondOf } from './received-measure';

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

const { RTCPeerConnection: NodePeerConnection, MediaStream: NodeMediaStream, nonstandard } = wrtc;
const SAMPLE_RATE = 48000;
const FRAME = SAMPLE_RATE / 100;
const CONTROL = '/__control/';

function isLoopbackCandidate(candidate: string): boolean {
  const address = candidate.replace(/^a=/, '').split(' ')[4] ?? '';
  return address.startsWith('127.') || address === '::1';
}

/** The SDP with only loopback candidates, or with none. */
function withCandidates(sdp: string, keep: boolean): string {
  return sdp
    .split('\r\n')
    .filter((line) => !line.startsWith('a=candidate:') || (keep && isLoopbackCandidate(line)))
    .filter((line) => keep || line !== 'a=end-of-candidates')
    .join('\r\n');
}

function gathered(pc: RTCPeerConnection, limitMs: number): Promise<void> {
  if (pc.iceGatheringState === 'complete') return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, limitMs);
    pc.addEventListener('icegatheringstatechange', () => {
      if (pc.iceGatheringState === 'complete') {
        clearTimeout(timer);
        resolve();
      }
    });
  });
}

async function rtpPacketsOf(pc: RTCPeerConnection): Promise<number> {
  let packets = 0;
  (await pc.getStats()).forEach((entry: { type: string; kind?: string; packetsReceived?: number }) => {
    if (entry.type === 'inbound-rtp' && entry.kind === 'audio') packets += entry.packetsReceived ?? 0;
  });
  return packets;
}

function candidateJson(c: RTCIceCandidate) {
  return { candidate: c.candidate, sdpMid: c.sdpMid, sdpMLineIndex: c.sdpMLineIndex, usernameFragment: c.usernameFragment };
}

interface Peer extends SfuPeer {
  number: number;
  channels: Map<string, RTCDataChannel>;
  localCandidates: RTCIceCandidate[];
  pendingRemote: RTCIceCandidateInit[];
  timers: Set<ReturnType<typeof setInterval>>;
  subscribed: boolean;
  heardClient: boolean;
  voiceSource: InstanceType<typeof nonstandard.RTCAudioSource> | null;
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

/** The largest message the page takes, from its description (64 KiB when it names none). */
function maxMessageSize(sdp: string | undefined): number {
  const size = /^a=max-message-size:(\d+)/m.exec(sdp ?? '')?.[1];
  return size === undefined ? 65536 : Number(size) || Number.POSITIVE_INFINITY;
}

export async function startMediaServerStandIn(options: MediaServerOptions = {}): Promise<MediaServerStandIn> {
  const scripts = new Map<MediaRoute, { replies: MediaReply[]; used: number }>();
  let eventScript: EventScript = {};
  let log: MediaRequest[] = [];
  const peers = new Map<string, Peer>();
  let counter = 0;
  const voice: Voice = options.voice ?? { kind: 'tone' };
  const sessions = createBackendSessions();
  let speechOfMicrophoneOnly = false;
  const share = options.db ? createSharePublisher(options.db) : null;
  const tap = createEventTap(options.sessionEvents);

  const nextReply = (route: MediaRoute): MediaReply => {
    const entry = scripts.get(route);
    return entry ? entry.replies[Math.min(entry.used++, entry.replies.length - 1)] : {};
  };

  function openChannel(peer: Peer, key: 'server-events' | 'oai-events' | 'subscribed', channel: RTCDataChannel) {
    peer.channels.set(key, channel);
    const opened = () => {
      peer.openChannels.add(key);
      if (key !== 'server-events') for (const text of eventScript[key] ?? []) if (tap.pass(peer, text)) channel.send(text);
    };
    if (channel.readyState === 'open') opened();
    else channel.addEventListener('open', opened);
    channel.addEventListener('close', () => peer.openChannels.delete(key));
  }

  /** Whether the audio a session receives comes back as its voice, when the voice is the echo. */
  const echoes = (peer: Peer) => !(voice.kind === 'echo' && voice.microphoneOnly && peer.docNum?.endsWith('::desktop'));

  /** The transcript events at the end of a stretch, on the subscribed channel when it is open. */
  function sendSpeechEvents(peer: Peer, durationMs: number) {
    const channel = peer.openChannels.has('subscribed') ? 'subscribed' : peer.openChannels.has('oai-events') ? 'oai-events' : null;
    if (!channel || (speechOfMicrophoneOnly && peer.docNum?.endsWith('::desktop'))) return;
    peer.stretches += 1;
    try {
      for (const text of speechEvents(peer.stretches, peer.firstContentIndex + peer.stretches - 1, durationMs, peer.outputLang)) peer.send(channel, text);
    } catch {
      // the channel closed meanwhile: the session is ending
    }
  }

  function measure(peer: Peer, track: MediaStreamTrack) {
    const sink = new nonstandard.RTCAudioSink(track);
    peer.sinks.push(sink);
    const detector = options.speechEvents ? createSpeechDetector(options.speechEvents) : null;
    sink.ondata = (data: { samples: Int16Array; sampleRate: number; channelCount?: number }) => {
      peer.received.frames += 1;
      lastSecondOf(peer).push(data.samples, data.sampleRate, data.channelCount ?? 1);
      let peak = 0;
      for (const s of data.samples) peak = Math.max(peak, Math.abs(s) / 32768);
      peer.received.peak = Math.max(peer.received.peak, peak);
      const stretch = detector && (data.channelCount ?? 1) === 1 ? detector.push(data.samples, data.sampleRate) : null;
      if (stretch) sendSpeechEvents(peer, stretch.durationMs);
      if (voice.kind === 'echo' && echoes(peer) && peer.voiceSource && data.sampleRate === SAMPLE_RATE && (data.channelCount ?? 1) === 1) {
        const samples = Int16Array.from(data.samples);
        const timer = setTimeout(() => {
          peer.timers.delete(timer);
          peer.voiceSource?.onData({ samples, sampleRate: SAMPLE_RATE });
        }, voice.delayMs);
        peer.timers.add(timer);
      }
    };
  }

  function sendCandidate(peer: Peer, candidate: RTCIceCandidate) {
    if (!options.db || !isLoopbackCandidate(candidate.candidate)) return;
    peer.sentCandidates.push(candidate.candidate);
    options.db.insert('webrtc_signaling', {
      doc_num: peer.docNum, peer_id: `backend-${peer.id}`, target_peer_id: `client-${peer.id}`,
      message_type: 'ice-candidate', payload: candidateJson(candidate),
    });
  }

  // The backend sends its candidates once the client has applied the answer (its subscribe) and
  // is listening (its first candidate row, sent only after its subscription is ready), so
  // that none is lost or comes before the client's remote description.
  function startSignalling(peer: Peer) {
    if (peer.signalling || !peer.subscribed || !peer.heardClient) return;
    peer.signalling = true;
    for (const candidate of peer.localCandidates) sendCandidate(peer, candidate);
  }

  function addClientCandidate(peer: Peer, init: RTCIceCandidateInit) {
    if (!isLoopbackCandidate(init.candidate ?? '')) return;
    if (!peer.pc.remoteDescription) {
      peer.pendingRemote.push(init);
      return;
    }
    peer.pc.addIceCandidate(init).then(() => peer.addedClientCandidates.push(init.candidate ?? ''), () => {});
  }

  function newPeer(): Peer {
    counter += 1;
    const id = `sfu-${counter}-${Math.random().toString(36).slice(2, 8)}`;
    const pc = new NodePeerConnection({ iceServers: [] }) as unknown as RTCPeerConnection;
    const peer: Peer = {
      id, number: counter, pc, docNum: null, trackName: null, openChannels: new Set(), received: { frames: 0, peak: 0 },
      addedClientCandidates: [], sentCandidates: [], channels: new Map(), localCandidates: [], pendingRemote: [],
      timers: new Set(), voiceSource: null, sinks: [], signalling: false, subscribed: false, heardClient: false,
      outputLang: 'en', stretches: 0, firstContentIndex: 0, broadcast: false,
      send(key, text) {
        const channel = peer.channels.get(key);
        if (!channel || channel.readyState !== 'open') throw new Error(`channel ${key} is not open`);
        if (!tap.pass(peer, text)) return;
        // A message larger than the page takes cannot go: the send fails and the channel closes.
        // The WebRTC library would close only its own end (its abrupt close resets no stream),
        // which no peer of the protocol does; closing it resets the stream, so the page sees it.
        if (Buffer.byteLength(text, 'utf8') > maxMessageSize(peer.pc.remoteDescription?.sdp)) {
          channel.close();
          return;
        }
        channel.send(text);
        share?.sent(peer.docNum, peer.broadcast, text);
      },
      closeChannel(key) {
        const channel = peer.channels.get(key);
        // Open as its events said: its readyState was seen to read "closed" before any close event.
        if (!channel || !peer.openChannels.has(key)) return false;
        channel.close();
        return true;
      },
      rtpPackets: () => rtpPacketsOf(pc),
    };
    pc.onicecandidate = (event) => {
      if (!event.candidate) return;
      peer.localCandidates.push(event.candidate);
      if (peer.signalling) sendCandidate(peer, event.candidate);
    };
    pc.ontrack = (event) => measure(peer, event.track);
    pc.ondatachannel = (event) => {
      const label = event.channel.label;
      if (label === 'server-events' || label === 'oai-events') openChannel(peer, label, event.channel);
    };
    peers.set(id, peer);
    return peer;
  }

  const remoteOf = (d: RTCSessionDescriptionInit): RTCSessionDescriptionInit =>
    options.trickleOnly ? { type: d.type, sdp: withCandidates(d.sdp ?? '', false) } : d;

  async function answerOffer(peer: Peer, offer: RTCSessionDescriptionInit) {
    await peer.pc.setRemoteDescription(remoteOf(offer));
    for (const init of peer.pendingRemote.splice(0)) addClientCandidate(peer, init);
    await peer.pc.setLocalDescription(await peer.pc.createAnswer());
    if (!options.trickleOnly) await gathered(peer.pc, 2000);
    const local = peer.pc.localDescription!;
    return { sdp: withCandidates(local.sdp, !options.trickleOnly), type: local.type };
  }

  function startVoice(peer: Peer): MediaStreamTrack {
    const source = new nonstandard.RTCAudioSource();
    peer.voiceSource = source;
    if (voice.kind === 'tone') {
      const frequency = voice.frequency ?? 440;
      let phase = 0;
      const timer = setInterval(() => {
        const samples = new Int16Array(FRAME);
        for (let i = 0; i < FRAME; i++) samples[i] = Math.round(0.5 * 32767 * Math.sin(2 * Math.PI * frequency * (phase++ / SAMPLE_RATE)));
        source.onData({ samples, sampleRate: SAMPLE_RATE });
      }, 10);
      peer.timers.add(timer);
    }
    return source.createTrack();
  }

  /** What each route does when its reply is OK; answers the JSON answer. */
  async function perform(route: MediaRoute, peer: Peer | undefined, json: Record<string, unknown>, body: string): Promise<unknown> {
    switch (route) {
      case 'min-version':
        return { minVersion: '0.0.0' };
      case 'ice-servers':
        // A list the page takes, on the loopback: an empty one would send it to its fallback list.
        return { iceServers: [{ urls: [`stun:127.0.0.1:${(server.address() as AddressInfo).port}`] }] };
      case 'sessions/new':
        return { sessionId: newPeer().id };
      case 'tracks/push': {
        const description = await answerOffer(peer!, json.sessionDescription as RTCSessionDescriptionInit);
        peer!.trackName = `track-${peer!.number}`;
        return { sessionDescription: description, requiresImmediateRenegotiation: false, tracks: [{ trackName: peer!.trackName }] };
      }
      case 'tracks/pull': {
        const track = startVoice(peer!);
        peer!.pc.addTrack(track, new NodeMediaStream([track]) as unknown as MediaStream);
        await peer!.pc.setLocalDescription(await peer!.pc.createOffer());
        const local = peer!.pc.localDescription!;
        return { sessionDescription: { sdp: withCandidates(local.sdp, !options.trickleOnly), type: local.type } };
      }
      case 'renegotiate': {
        const description = json.sessionDescription as RTCSessionDescriptionInit;
        if (description?.type === 'offer') return { sessionDescription: await answerOffer(peer!, description) };
        await peer!.pc.setRemoteDescription(remoteOf(description));
        return {};
      }
      case 'subscribe': {
        const target = peers.get(String(json.clientSessionId));
        if (target) {
          target.docNum = typeof json.docNum === 'string' ? json.docNum : null;
          if (typeof json.outputLang === 'string') target.outputLang = json.outputLang;
          target.broadcast = json.enableBroadcast === true;
          if (target.docNum !== null) target.firstContentIndex = options.firstContentIndex?.(target.docNum) ?? 0;
          target.subscribed = true;
          startSignalling(target);
        }
        const n = target?.number ?? 0;
        sessions.opened(`backend-session-${n}`);
        return { backendSessionId: `backend-session-${n}`, ttsTrackName: `tts-${n}`, dataChannelName: `events-${n}` };
      }
      case 'datachannels/new': {
        const id = options.dataChannelId ?? 42;
        const name = String((json.dataChannels as Array<{ dataChannelName?: string }>)?.[0]?.dataChannelName ?? 'events');
        openChannel(peer!, 'subscribed', peer!.pc.createDataChannel(`${name}-subscribed`, { negotiated: true, id }));
        return { dataChannels: [{ id }] };
      }
      case 'session/read':
        return { tracks: peer!.pc.getTransceivers().filter((t) => t.mid !== null).map((t) => ({ mid: t.mid })) };
      case 'heartbeat':
        return sessions.heartbeat(json);
      case 'cleanup':
      case 'cleanup-beacon':
        sessions.released(route === 'cleanup' ? json : body);
        return {};
      default:
        return {};
    }
  }

  function routeOf(method: string, path: string): { route: MediaRoute | null; sfu?: string } {
    const fixed: Record<string, MediaRoute> = {
      'GET /api/app/min-version': 'min-version',
      'GET /api/webrtc/ice-servers': 'ice-servers',
      'POST /api/cloudflare/sessions/new': 'sessions/new',
      'POST /api/webrtc/subscribe': 'subscribe',
      'POST /api/webrtc/cleanup': 'cleanup',
      'POST /api/webrtc/cleanup-beacon': 'cleanup-beacon',
      'POST /api/webrtc/heartbeat': 'heartbeat',
    };
    if (fixed[`${method} ${path}`]) return { route: fixed[`${method} ${path}`] };
    const session = /^\/api\/cloudflare\/sessions\/([^/]+)(\/.*)?$/.exec(path);
    if (session) {
      const sfu = decodeURIComponent(session[1]);
      const rest = `${method} ${session[2] ?? ''}`;
      const routes: Record<string, MediaRoute> = {
        'POST /tracks/new': 'tracks/push', 'PUT /renegotiate': 'renegotiate', 'POST /datachannels/new': 'datachannels/new',
        'GET ': 'session/read', 'PUT /tracks/close': 'tracks/close',
      };
      return { route: routes[rest] ?? null, sfu };
    }
    if (method === 'PUT' && /^\/api\/webrtc\/session\/[^/]+\/settings$/.test(path)) return { route: 'settings' };
    if (method === 'POST' && /^\/api\/webrtc\/session\/[^/]+\/ptt$/.test(path)) return { route: 'ptt' };
    return { route: null };
  }

  function send(res: ServerResponse, req: IncomingMessage, status: number, body: string, json: boolean) {
    res.writeHead(status, { ...corsHeaders(req), ...(json ? { 'Content-Type': 'application/json' } : { 'Content-Type': 'text/plain' }) });
    res.end(body);
  }

  async function control(what: string, method: string, body: string, req: IncomingMessage, res: ServerResponse) {
    try {
      const own = sessions.control(what, method, body);
      if (own) return send(res, req, own.status, own.body, true);
      if (what === 'script' && method === 'POST') {
        const { route, replies } = JSON.parse(body) as { route: MediaRoute; replies: MediaReply[] };
        api.script(route, replies);
      } else if (what === 'events' && method === 'POST') {
        api.events((JSON.parse(body) as { events: EventScript }).events);
      } else if (what === 'requests' && method === 'GET') {
        return send(res, req, 200, JSON.stringify(log), true);
      } else if (what === 'peers' && method === 'GET') {
        const list = await Promise.all([...peers.values()].map(async (p) => ({
          id: p.id, number: p.number, received: p.received, docNum: p.docNum, openChannels: [...p.openChannels],
          heard: lastSecondOf(p).measure(), rtpPackets: await p.rtpPackets().catch(() => null),
        })));
        return send(res, req, 200, JSON.stringify(list), true);
      } else if (what === 'send' && method === 'POST') {
        const { channel, texts, docNum } = JSON.parse(body) as { channel: 'oai-events' | 'subscribed'; texts: string[]; docNum?: string };
        return send(res, req, 200, JSON.stringify({ sent: api.sendNow(channel, texts, docNum) }), true);
      } else if (what === 'speech-events' && method === 'POST') {
        options.speechEvents ??= LOCAL_SPEECH;
        speechOfMicrophoneOnly = (JSON.parse(body || '{}') as { microphoneOnly?: unknown }).microphoneOnly === true;
      } else if (what === 'withhold' && method === 'POST') {
        tap.withhold(parseWithholdRule(body));
      } else if (what === 'reset' && method === 'POST') {
        api.reset();
      } else {
        return send(res, req, 404, JSON.stringify({ message: `no control operation ${what}` }), true);
      }
      res.writeHead(204).end();
    } catch (error) {
      send(res, req, 400, JSON.stringify({ message: String(error) }), true);
    }
  }

  const server = createServer(async (req, res) => {
    const method = (req.method ?? 'GET').toUpperCase();
    const path = (req.url ?? '/').split('?', 1)[0];
    const body = await readBody(req);
    if (path.startsWith(CONTROL)) return control(path.slice(CONTROL.length), method, body, req, res);
    const preflight = method === 'OPTIONS';
    let json: unknown = null;
    try {
      json = body ? JSON.parse(body) : null;
    } catch {
      // logged as text
    }
    const { route: matched, sfu } = routeOf(method, path);
    const route = matched === 'tracks/push' && json && typeof json === 'object' && 'tracks' in json ? 'tracks/pull' : matched;
    log.push({ route: preflight ? null : route, method, path, headers: { ...req.headers }, body, json, preflight });
    if (preflight) {
      res.writeHead(204, corsHeaders(req)).end();
      return;
    }
    if (!route) return send(res, req, 404, JSON.stringify({ message: `no route ${method} ${path}` }), true);
    const reply = (route === 'heartbeat' && sessions.scriptedReply(json)) || nextReply(route);
    if (reply.delayMs) await new Promise((r) => setTimeout(r, reply.delayMs));
    if (reply.hold) await reply.hold.catch(() => {});
    if (res.destroyed) return; // the client gave up, or the stand-in was reset
    const status = reply.status ?? 200;
    if (status < 200 || status > 299) return send(res, req, status, reply.text ?? JSON.stringify({ error: 'scripted failure' }), reply.text === undefined);
    const peer = sfu !== undefined ? peers.get(sfu) : undefined;
    if (sfu !== undefined && !peer) return send(res, req, 404, JSON.stringify({ message: `no SFU session ${sfu}` }), true);
    try {
      const answer = (await perform(route, peer, (json ?? {}) as Record<string, unknown>, body)) as Record<string, unknown>;
      if (reply.text !== undefined) return send(res, req, status, reply.text, false);
      for (const field of reply.omit ?? []) delete answer[field];
      Object.assign(answer, reply.set ?? {});
      send(res, req, status, JSON.stringify(answer), true);
    } catch (error) {
      send(res, req, 500, JSON.stringify({ message: String(error) }), true);
    }
  });

  const stopDb = options.db?.onInsert((table: string, row: Row) => {
    if (table !== 'webrtc_signaling' || row.message_type !== 'ice-candidate') return;
    const target = /^backend-(.+)$/.exec(String(row.target_peer_id ?? ''));
    const peer = target ? peers.get(target[1]) : undefined;
    if (!peer) return;
    addClientCandidate(peer, row.payload as RTCIceCandidateInit);
    peer.heardClient = true;
    startSignalling(peer);
  });

  function closePeers() {
    for (const peer of peers.values()) {
      for (const timer of peer.timers) clearInterval(timer);
      for (const sink of peer.sinks) sink.stop();
      peer.pc.close();
    }
    peers.clear();
  }

  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port ?? 0, '127.0.0.1', resolve);
  });
  const { port } = server.address() as AddressInfo;
  const api: MediaServerStandIn = {
    url: `http://127.0.0.1:${port}`,
    script(route, replies) {
      if (replies.length === 0) throw new Error('a script needs at least one reply');
      scripts.set(route, { replies, used: 0 });
    },
    events(script) {
      eventScript = script;
    },
    requests: () => log.slice(),
    callsTo: (route) => log.filter((r) => r.route === route),
    peers: () => [...peers.values()],
    sendNow(channel, texts, docNum) {
      if (channel !== 'oai-events' && channel !== 'subscribed') throw new Error(`no channel ${String(channel)}`);
      let sent = 0;
      for (const peer of peers.values()) {
        if ((docNum !== undefined && peer.docNum !== docNum) || !peer.openChannels.has(channel)) continue;
        for (const text of texts) peer.send(channel, String(text));
        sent += 1;
      }
      return sent;
    },
    reset() {
      scripts.clear();
      tap.reset();
      eventScript = {};
      log = [];
      sessions.reset();
      closePeers();
    },
    close: () =>
      new Promise((resolve) => {
        stopDb?.();
        closePeers();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
  return api;
}
