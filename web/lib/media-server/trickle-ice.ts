// Trickle ICE of the microphone connection through the hosted database: our candidates are rows
// for "backend-{sfu}", the backend's are INSERT changes of rows for "client-{sfu}".
import type { RealtimeChannel } from '@supabase/supabase-js';
import type { SignalingDatabase } from './signaling-database';

export const SIGNALING_TABLE = 'webrtc_signaling';

export interface Signaling {
  /** Settles once the subscription has an outcome, whatever it is. */
  ready: Promise<void>;
  /** Inserts one of our candidates once signalling is ready. */
  sendCandidate(candidate: RTCIceCandidate): void;
  unsubscribe(): Promise<void>;
}

/** Without a document: ready at once, nothing sent, nothing to unsubscribe. */
export const NO_SIGNALING: Signaling = {
  ready: Promise.resolve(),
  sendCandidate: () => {},
  unsubscribe: async () => {},
};

interface SignalingRow {
  message_type?: unknown;
  payload?: unknown;
}

export function openSignaling(
  db: SignalingDatabase,
  docNum: string,
  sfuSessionId: string,
  pc: RTCPeerConnection,
): Signaling {
  const clientPeerId = `client-${sfuSessionId}`;
  const backendPeerId = `backend-${sfuSessionId}`;
  let markReady!: () => void;
  const ready = new Promise<void>((resolve) => {
    markReady = resolve;
  });
  let channel: RealtimeChannel | null = null;

  const addBackendCandidate = (row: SignalingRow) => {
    if (row.message_type !== 'ice-candidate') return;
    const payload = row.payload;
    Promise.resolve()
      .then(() => {
        // A row without a candidate object must not read as the end of the backend's candidates.
        if (payload === null || typeof payload !== 'object') throw new Error('row carries no candidate');
        return pc.addIceCandidate(payload as RTCIceCandidateInit);
      })
      .catch((error) => console.error('[Trickle ICE] Failed to add backend candidate:', error));
  };

  try {
    channel = db
      .channel(`webrtc:${docNum}:${sfuSessionId}`)
      .on(
        'postgres_changes',
        { event: 'INSERT', schema: 'public', table: SIGNALING_TABLE, filter: `target_peer_id=eq.${clientPeerId}` },
        (change) => addBackendCandidate((change.new ?? {}) as SignalingRow),
      )
      .subscribe((status) => {
        if (status === 'SUBSCRIBED') {
          markReady();
        } else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT' || status === 'CLOSED') {
          console.warn('[Trickle ICE] Signaling channel status:', status);
          markReady();
        }
      });
  } catch (error) {
    console.error('[Trickle ICE] Failed to subscribe to signaling channel:', error);
    markReady();
  }

  return {
    ready,
    sendCandidate(candidate) {
      const payload = candidate.toJSON();
      void ready
        .then(async () => {
          const { error } = await db.from(SIGNALING_TABLE).insert({
            doc_num: docNum,
            peer_id: clientPeerId,
            target_peer_id: backendPeerId,
            message_type: 'ice-candidate',
            payload,
          });
          if (error) throw error;
        })
        .catch((error) => console.error('[Trickle ICE] Failed to send client candidate:', error));
    },
    async unsubscribe() {
      if (channel) await db.removeChannel(channel);
    },
  };
}
