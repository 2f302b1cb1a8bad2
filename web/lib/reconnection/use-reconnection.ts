'use client';

// Wires the reconnection machine and the heartbeat to the session engine: the machine is made
// where the engine is wired and handed to it as its reconnection; this hook runs the heartbeat
// while the component lives, and the machine writes its phase and the "Recording stopped" dialog
// into the session store.
import { useEffect, useSyncExternalStore } from 'react';
import type { ReconnectionSeam } from '@/lib/session/seams';
import type { SessionStore } from '@/lib/session/session-store';
import { probeServer } from './probe';
import { createReconnection, type Reconnection } from './reconnection';
import { useSessionHeartbeat } from './use-session-heartbeat';

export function createSessionReconnection(store: SessionStore, showCreditDialog: () => void): Reconnection {
  return createReconnection({
    isStopExpected: () => store.actions.immediate().stopExpected,
    isRecording: () => store.get().isAudioRecording,
    backendSessionIds: () => store.actions.getBackendSessionIds(),
    stop: () => store.actions.stopRealtimeSession(false),
    start: () => store.actions.startRealtimeSession({ byReconnect: true }),
    probe: (id, signal) => probeServer({ baseUrl: store.get().webRtcBase, signal }, id),
    setPhase: (reconnectPhase) => store.set({ reconnectPhase }),
    showRecordingStopped: () => store.set({ isRecordingStoppedOpen: true }),
    showCreditDialog,
  });
}

/** The engine's side of the machine. */
export function reconnectionSeam(machine: Reconnection): ReconnectionSeam {
  return { trigger: machine.triggerReconnect, cancel: machine.cancel, retry: machine.retry };
}

export function useReconnection(store: SessionStore, machine: Reconnection): void {
  // Its waits and probes end with the component.
  useEffect(() => () => machine.running()?.cancel(), [machine]);
  // Two values only: the component does not render again at every change of the store.
  const recording = useSyncExternalStore(store.subscribe, () => store.get().isAudioRecording, () => store.get().isAudioRecording);
  const baseUrl = useSyncExternalStore(store.subscribe, () => store.get().webRtcBase, () => store.get().webRtcBase);
  useSessionHeartbeat({
    active: recording,
    getBackendSessionIds: () => store.actions.getBackendSessionIds(),
    baseUrl,
    releaseByBeacon: () => store.actions.releaseByBeacon(),
    onDead: machine.onDead,
    onNetworkLost: machine.onNetworkLost,
  });
}
