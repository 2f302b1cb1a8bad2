'use client';

import { createContext, useContext, type ReactNode } from 'react';
import { inDesktopShell } from '@/lib/config/shell';
import { useDeviceFlows, useVirtualMicDevice } from '@/lib/devices/use-device-flows';
import { usePermissionGate, type PermissionGate as Gate } from '@/lib/devices/use-permission-gate';
import { useLanguage } from '@/lib/i18n';
import { useSession } from '@/lib/session';
import { BusyBox } from './BusyBox';
import { PermissionGate } from './PermissionGate';

const GateContext = createContext<Gate | null>(null);

/** The session's permission gate, or null outside the device flows. */
export function usePermissionGateContext(): Gate | null {
  return useContext(GateContext);
}

/** The session component's device flows, with the gate's overlay and the progress box over `children`. */
export function DeviceFlows({ children }: { children: ReactNode }) {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  const gate = usePermissionGate();
  const device = useVirtualMicDevice();
  useDeviceFlows({
    t,
    isRecording: state.isAudioRecording || state.phase !== 'idle',
    meetingModeOn: state.settings.isPushToTalkEnabled,
    fullscreenOn: state.settings.isFullscreenMode,
    turnFullscreenOff: () => actions.updateSettings({ isFullscreenMode: false }),
    stopIdleMic: () => actions.stopIdleMic(),
  });
  return (
    <GateContext.Provider value={gate}>
      {children}
      <PermissionGate gate={gate} />
      {inDesktopShell() && <BusyBox text={device.busyText} />}
    </GateContext.Provider>
  );
}
