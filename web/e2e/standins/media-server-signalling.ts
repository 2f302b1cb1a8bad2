// How the media-server stand-in's peers negotiate: it answers the client's offers and exchanges ICE
// candidates through the realtime-database stand-in when it is given one (rows of
// "webrtc_signaling"), only loopback ones, so media never leaves the machine.
import type { MediaServerState, Peer } from './media-server-state';
import { candidateJson, gathered, isLoopbackCandidate, withCandidates } from './media-server-sdp';
import type { Row } from './realtime-db-standin';

export function sendCandidate(state: MediaServerState, peer: Peer, candidate: RTCIceCandidate) {
  const { db } = state.options;
  if (!db || !isLoopbackCandidate(candidate.candidate)) return;
  peer.sentCandidates.push(candidate.candidate);
  db.insert('webrtc_signaling', {
    doc_num: peer.docNum, peer_id: `backend-${peer.id}`, target_peer_id: `client-${peer.id}`,
    message_type: 'ice-candidate', payload: candidateJson(candidate),
  });
}

// The backend sends its candidates once the client has applied the answer (its subscribe) and
// is listening (its first candidate row, sent only after its subscription is ready), so
// that none is lost or comes before the client's remote description.
export function startSignalling(state: MediaServerState, peer: Peer) {
  if (peer.signalling || !peer.subscribed || !peer.heardClient) return;
  peer.signalling = true;
  for (const candidate of peer.localCandidates) sendCandidate(state, peer, candidate);
}

function addClientCandidate(peer: Peer, init: RTCIceCandidateInit) {
  if (!isLoopbackCandidate(init.candidate ?? '')) return;
  if (!peer.pc.remoteDescription) {
    peer.pendingRemote.push(init);
    return;
  }
  peer.pc.addIceCandidate(init).then(() => peer.addedClientCandidates.push(init.candidate ?? ''), () => {});
}

/** The client's description as the stand-in takes it: without candidates when they only trickle. */
export function remoteOf(state: MediaServerState, d: RTCSessionDescriptionInit): RTCSessionDescriptionInit {
  return state.options.trickleOnly ? { type: d.type, sdp: withCandidates(d.sdp ?? '', false) } : d;
}

export async function answerOffer(state: MediaServerState, peer: Peer, offer: RTCSessionDescriptionInit) {
  const { trickleOnly } = state.options;
  await peer.pc.setRemoteDescription(remoteOf(state, offer));
  for (const init of peer.pendingRemote.splice(0)) addClientCandidate(peer, init);
  await peer.pc.setLocalDescription(await peer.pc.createAnswer());
  if (!trickleOnly) await gathered(peer.pc, 2000);
  const local = peer.pc.localDescription!;
  return { sdp: withCandidates(local.sdp, !trickleOnly), type: local.type };
}

/** Takes the client's candidates from the database; answers how to stop. */
export function takeClientCandidates(state: MediaServerState): (() => void) | undefined {
  return state.options.db?.onInsert((table: string, row: Row) => {
    if (table !== 'webrtc_signaling' || row.message_type !== 'ice-candidate') return;
    const target = /^backend-(.+)$/.exec(String(row.target_peer_id ?? ''));
    const peer = target ? state.peers.get(target[1]) : undefined;
    if (!peer) return;
    addClientCandidate(peer, row.payload as RTCIceCandidateInit);
    peer.heardClient = true;
    startSignalling(state, peer);
  });
}
