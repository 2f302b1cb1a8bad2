// The device flows of one session: its store answers whether a recording runs and releases the
// idle microphone, its mixer is the one a removal stops.
import type { VirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import { createDeviceFlows, type DeviceFlowSet } from '@/lib/devices/device-flows';
import type { TextLookup } from '@/lib/devices/device-ports';
import { isSessionActive, type SessionStore } from '@/lib/session/session-store';

export function createSessionDeviceFlows(store: SessionStore, t: () => TextLookup, mixer: Pick<VirtualMicMixer, 'stop'>): DeviceFlowSet {
  return createDeviceFlows({
    t,
    isRecording: () => isSessionActive(store.get()),
    stopIdleMic: () => store.actions.stopIdleMic(),
    stopMixer: () => mixer.stop(),
  });
}
