// The peer-connection configuration both pipelines use.
export function peerConnectionConfig(iceServers: RTCIceServer[]): RTCConfiguration {
  return {
    iceServers,
    iceTransportPolicy: 'all',
    bundlePolicy: 'max-bundle',
    rtcpMuxPolicy: 'require',
    iceCandidatePoolSize: 4,
  };
}

export function createPeerConnection(iceServers: RTCIceServer[]): RTCPeerConnection {
  return new RTCPeerConnection(peerConnectionConfig(iceServers));
}

/** Adds every audio track of the stream, with that stream; answers the first. */
export function addAudioTracks(pc: RTCPeerConnection, stream: MediaStream): MediaStreamTrack | undefined {
  const tracks = stream.getAudioTracks();
  for (const track of tracks) pc.addTrack(track, stream);
  return tracks[0];
}
