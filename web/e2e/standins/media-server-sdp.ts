// The media-server stand-in's handling of descriptions and candidates: only loopback candidates
// are offered or accepted, so media never leaves the machine.

export function isLoopbackCandidate(candidate: string): boolean {
  const address = candidate.replace(/^a=/, '').split(' ')[4] ?? '';
  return address.startsWith('127.') || address === '::1';
}

/** The SDP with only loopback candidates, or with none. */
export function withCandidates(sdp: string, keep: boolean): string {
  return sdp
    .split('\r\n')
    .filter((line) => !line.startsWith('a=candidate:') || (keep && isLoopbackCandidate(line)))
    .filter((line) => keep || line !== 'a=end-of-candidates')
    .join('\r\n');
}

export function gathered(pc: RTCPeerConnection, limitMs: number): Promise<void> {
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

export async function rtpPacketsOf(pc: RTCPeerConnection): Promise<number> {
  let packets = 0;
  (await pc.getStats()).forEach((entry: { type: string; kind?: string; packetsReceived?: number }) => {
    if (entry.type === 'inbound-rtp' && entry.kind === 'audio') packets += entry.packetsReceived ?? 0;
  });
  return packets;
}

export function candidateJson(c: RTCIceCandidate) {
  return { candidate: c.candidate, sdpMid: c.sdpMid, sdpMLineIndex: c.sdpMLineIndex, usernameFragment: c.usernameFragment };
}

/** The largest message the page takes, from its description (64 KiB when it names none). */
export function maxMessageSize(sdp: string | undefined): number {
  const size = /^a=max-message-size:(\d+)/m.exec(sdp ?? '')?.[1];
  return size === undefined ? 65536 : Number(size) || Number.POSITIVE_INFINITY;
}
