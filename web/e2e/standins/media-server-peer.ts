// A peer of the media-server stand-in: one real WebRTC peer connection (@roamhq/wrtc) per SFU
// session, with its data channels. Scripted session events go out as soon as a channel opens.
import wrtc from '@roamhq/wrtc';
import { measure } from './media-server-audio';
import { maxMessageSize, rtpPacketsOf } from './media-server-sdp';
import { sendCandidate } from './media-server-signalling';
import type { MediaServerState, Peer } from './media-server-state';

const { RTCPeerConnection: NodePeerConnection } = wrtc;

export function openChannel(state: MediaServerState, peer: Peer, key: 'server-events' | 'oai-events' | 'subscribed', channel: RTCDataChannel) {
  peer.channels.set(key, channel);
  const opened = () => {
    peer.openChannels.add(key);
    if (key !== 'server-events') for (const text of state.eventScript[key] ?? []) if (state.tap.pass(peer, text)) channel.send(text);
  };
  if (channel.readyState === 'open') opened();
  else channel.addEventListener('open', opened);
  channel.addEventListener('close', () => peer.openChannels.delete(key));
}

export function newPeer(state: MediaServerState): Peer {
  state.counter += 1;
  const id = `sfu-${state.counter}-${Math.random().toString(36).slice(2, 8)}`;
  const pc = new NodePeerConnection({ iceServers: [] }) as unknown as RTCPeerConnection;
  const peer: Peer = {
    id, number: state.counter, pc, docNum: null, trackName: null, openChannels: new Set(), received: { frames: 0, peak: 0 },
    addedClientCandidates: [], sentCandidates: [], channels: new Map(), localCandidates: [], pendingRemote: [],
    timers: new Set(), voiceSource: null, sinks: [], signalling: false, subscribed: false, heardClient: false,
    outputLang: 'en', stretches: 0, firstContentIndex: 0, broadcast: false,
    send(key, text) {
      const channel = peer.channels.get(key);
      if (!channel || channel.readyState !== 'open') throw new Error(`channel ${key} is not open`);
      if (!state.tap.pass(peer, text)) return;
      // A message larger than the page takes cannot go: the send fails and the channel closes.
      // The WebRTC library would close only its own end (its abrupt close resets no stream),
      // which no peer of the protocol does; closing it resets the stream, so the page sees it.
      if (Buffer.byteLength(text, 'utf8') > maxMessageSize(peer.pc.remoteDescription?.sdp)) {
        channel.close();
        return;
      }
      channel.send(text);
      state.share?.sent(peer.docNum, peer.broadcast, text);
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
    if (peer.signalling) sendCandidate(state, peer, event.candidate);
  };
  pc.ontrack = (event) => measure(state, peer, event.track);
  pc.ondatachannel = (event) => {
    const label = event.channel.label;
    if (label === 'server-events' || label === 'oai-events') openChannel(state, peer, label, event.channel);
  };
  state.peers.set(id, peer);
  return peer;
}
