// The media-server stand-in's session routes: the SFU session with its pushed and pulled tracks,
// renegotiation and negotiated data channel, and the subscribe that ties it to a backend session.
import wrtc from '@roamhq/wrtc';
import { startVoice } from './media-server-audio';
import { newPeer, openChannel } from './media-server-peer';
import { withCandidates } from './media-server-sdp';
import { answerOffer, remoteOf, startSignalling } from './media-server-signalling';
import type { MediaServerState, RouteActions } from './media-server-state';

const { MediaStream: NodeMediaStream } = wrtc;

/** `port`: the stand-in's own, where its STUN address points. */
export function sessionRoutes(state: MediaServerState, port: () => number): RouteActions {
  const { options } = state;
  return {
    'min-version': async () => ({ minVersion: '0.0.0' }),
    // A list the page takes, on the loopback: an empty one would send it to its fallback list.
    'ice-servers': async () => ({ iceServers: [{ urls: [`stun:127.0.0.1:${port()}`] }] }),
    'sessions/new': async () => ({ sessionId: newPeer(state).id }),
    'tracks/push': async (peer, json) => {
      const description = await answerOffer(state, peer!, json.sessionDescription as RTCSessionDescriptionInit);
      peer!.trackName = `track-${peer!.number}`;
      return { sessionDescription: description, requiresImmediateRenegotiation: false, tracks: [{ trackName: peer!.trackName }] };
    },
    'tracks/pull': async (peer) => {
      const track = startVoice(state, peer!);
      peer!.pc.addTrack(track, new NodeMediaStream([track]) as unknown as MediaStream);
      await peer!.pc.setLocalDescription(await peer!.pc.createOffer());
      const local = peer!.pc.localDescription!;
      return { sessionDescription: { sdp: withCandidates(local.sdp, !options.trickleOnly), type: local.type } };
    },
    renegotiate: async (peer, json) => {
      const description = json.sessionDescription as RTCSessionDescriptionInit;
      if (description?.type === 'offer') return { sessionDescription: await answerOffer(state, peer!, description) };
      await peer!.pc.setRemoteDescription(remoteOf(state, description));
      return {};
    },
    subscribe: async (_peer, json) => {
      const target = state.peers.get(String(json.clientSessionId));
      if (target) {
        target.docNum = typeof json.docNum === 'string' ? json.docNum : null;
        if (typeof json.outputLang === 'string') target.outputLang = json.outputLang;
        target.broadcast = json.enableBroadcast === true;
        if (target.docNum !== null) target.firstContentIndex = options.firstContentIndex?.(target.docNum) ?? 0;
        target.subscribed = true;
        startSignalling(state, target);
      }
      const n = target?.number ?? 0;
      state.sessions.opened(`backend-session-${n}`);
      return { backendSessionId: `backend-session-${n}`, ttsTrackName: `tts-${n}`, dataChannelName: `events-${n}` };
    },
    'datachannels/new': async (peer, json) => {
      const id = options.dataChannelId ?? 42;
      const name = String((json.dataChannels as Array<{ dataChannelName?: string }>)?.[0]?.dataChannelName ?? 'events');
      openChannel(state, peer!, 'subscribed', peer!.pc.createDataChannel(`${name}-subscribed`, { negotiated: true, id }));
      return { dataChannels: [{ id }] };
    },
    'session/read': async (peer) => ({ tracks: peer!.pc.getTransceivers().filter((t) => t.mid !== null).map((t) => ({ mid: t.mid })) }),
  };
}
