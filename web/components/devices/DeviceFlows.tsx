'use client';

import { createContext, useContext, type ReactNode } from 'react';
import { inDesktopShell } from '@/lib/config/shell';
import type { DeviceFlowSet } from '@/lib/devices/device-flows';
import { useDeviceFlows, useVirtualMicDevice, type MixerUpSignal } from '@/lib/devices/use-device-flows';
import { usePermissionGate, type PermissionGate as Gate } from '@/lib/devices/use-permission-gate';
import { useLanguage } from '@/lib/i18n';
import { useSession } from '@/lib/session';
import { BusyBox } from './BusyBox';
import { PermissionGate } from './PermissionGate';

const GateContext = createContext<Gate | null>(null);
const FlowSetContext = createContext<DeviceFlowSet | null>(null);

/** The session's permission gate, or null outside the device flows. */
export function usePermissionGateContext(): Gate | null {
  return useContext(GateContext);
}

/** The session's device flows; only under `DeviceFlows` (or its provider in a test fixture). */
export function useDeviceFlowSet(): DeviceFlowSet {
  const flows = useContext(FlowSetContext);
  if (!flows) throw new Error('useDeviceFlowSet: no device flows above this component');
  return flows;
}

export const DeviceFlowSetProvider = FlowSetContext.Provider;

export interface DeviceFlowsProps {
  /** The session's flows and mixer, made where the session is wired. */
  flows: DeviceFlowSet;
  mixer: MixerUpSignal;
  children: ReactNode;
}

/** The session component's device flows, with the gate's overlay and the progress box over `children`. */
export function DeviceFlows({ flows, mixer, children }: DeviceFlowsProps) {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  const gate = usePermissionGate();
  const device = useVirtualMicDevice();
  useDeviceFlows({
    t,
    meetingModeOn: state.settings.isPushToTalkEnabled,
    fullscreenOn: state.settings.isFullscreenMode,
    turnFullscreenOff: () => actions.updateSettings({ isFullscreenMode: false }),
    flows,
    mixer,
  });
  return (
    <FlowSetContext.Provider value={flows}>
      <GateContext.Provider value={gate}>
        {children}
        <PermissionGate gate={gate} />
        {inDesktopShell() && <BusyBox text={device.busyText} />}
      </GateContext.Provider>
    </FlowSetContext.Provider>
  );
}
