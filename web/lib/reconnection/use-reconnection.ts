'use client';

// Wires the reconnection machine and the heartbeat to the session engine: the machine fills the
// engine's reconnection hook while the component lives, and writes its phase and the "Recording
// stopped" dialog into the session store.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { registerSessionSeams, sessionSeams } from '@/lib/session/seams';
import type { SessionStore } from '@/lib/session/session-store';
import { probeServer } from './probe';
import { createReconnection, type Reconnection } from './reconnection';
import { useSessionHeartbeat } from './use-session-heartbeat';

export function createSessionReconnection(store: SessionStore): Reconnection {
  return createReconnection({
    isStopExpected: () => store.actions.immediate().stopExpected,
    isRecording: () => store.get().isAudioRecording,
    backendSessionIds: () => store.actions.getBackendSessionIds(),
    stop: () => store.actions.stopRealtimeSession(false),
    start: () => store.actions.startRealtimeSession({ byReconnect: true }),
    probe: (id, signal) => probeServer({ baseUrl: store.get().webRtcBase, signal }, id),
    setPhase: (reconnectPhase) => store.set({ reconnectPhase }),
    showRecordingStopped: () => store.set({ isRecordingStoppedOpen: true }),
    showCreditDialog: () => sessionSeams().openCreditDialog(),
  });
}

export function useReconnection(store: SessionStore): void {
  const [machine] = useState(() => createSessionReconnection(store));
  useEffect(() => {
    const undo = registerSessionSeams({
      reconnection: { trigger: machine.triggerReconnect, cancel: machine.cancel, retry: machine.retry },
    });
    return () => {
      undo();
      // Its waits and probes end with the component.
      machine.running()?.cancel();
    };
  }, [machine]);
  // Two values only: the component does not render again at every change of the store.
  const recording = useSyncExternalStore(store.subscribe, () => store.get().isAudioRecording, () => store.get().isAudioRecording);
  const baseUrl = useSyncExternalStore(store.subscribe, () => store.get().webRtcBase, () => store.get().webRtcBase);
  useSessionHeartbeat({
    active: recording,
    getBackendSessionIds: () => store.actions.getBackendSessionIds(),
    baseUrl,
    onDead: machine.onDead,
    onNetworkLost: machine.onNetworkLost,
  });
}
