// Watches a peer connection: a disconnect that lasts 5000 ms, or a failure, asks for
// reconnection unless a stop is expected. The timer dies with its connection.
export const DISCONNECT_GRACE_MS = 5000;

export interface ReconnectHooks {
  isStopExpected: () => boolean;
  requestReconnect: (reason: string) => void;
}

export function watchConnection(pc: RTCPeerConnection, hooks: ReconnectHooks): void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const ask = (reason: string) => {
    if (!hooks.isStopExpected()) hooks.requestReconnect(reason);
  };
  pc.addEventListener('connectionstatechange', () => {
    switch (pc.connectionState) {
      case 'connected':
        cancel();
        break;
      case 'disconnected':
        timer ??= setTimeout(() => {
          timer = null;
          // Closing a connection fires no state change: a closed one has nothing to reconnect.
          if (pc.connectionState !== 'closed' && pc.signalingState !== 'closed') ask('disconnected');
        }, DISCONNECT_GRACE_MS);
        break;
      case 'failed':
        cancel();
        ask('failed');
        break;
      case 'closed':
        cancel();
        break;
    }
  });
}
