'use client';

// The device flows for a fixture that renders the session's views on a store of its own, without
// the session that wires them: English texts and a mixer of the fixture's own.
import { useState, type ReactNode } from 'react';
import { createVirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import { uiTexts } from '@/lib/i18n';
import { useSessionStore } from '@/lib/session';
import { createSessionDeviceFlows } from '@/lib/session-wiring/session-device-flows';
import { ttsVolume } from '@/lib/settings/tts-volume';
import { DeviceFlowSetProvider } from '../DeviceFlows';

export function FixtureDeviceFlowSet({ children }: { children: ReactNode }) {
  const store = useSessionStore();
  const [flows] = useState(() => createSessionDeviceFlows(store, () => (key) => uiTexts.en[key], createVirtualMicMixer(ttsVolume)));
  return <DeviceFlowSetProvider value={flows}>{children}</DeviceFlowSetProvider>;
}
