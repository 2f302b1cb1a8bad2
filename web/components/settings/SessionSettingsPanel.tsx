'use client';

import { useEffect, useState } from 'react';
import { useAudioPermissionContext } from '@/lib/audio-permission/audio-permission-context';
import { isDesktopApp } from '@/lib/config/shell';
import { useDeviceFlowSet } from '@/components/devices/DeviceFlows';
import { useVirtualMicDevice } from '@/lib/devices/use-device-flows';
import type { Interpretation } from '@/lib/interpretation/use-interpretation';
import { useSession } from '@/lib/session';
import { storeTtsVolume, ttsVolume } from '@/lib/settings/tts-volume';
import type { MicDevice } from '@/lib/mic-selection/device-list';
import { useDisplaySettings } from './display-settings-context';
import { useSettingsUser } from './settings-user-context';
import { InterpreterSetupDialog } from './InterpreterSetupDialog';
import { OverlaySettingsPanel } from './OverlaySettingsPanel';
import { sessionSettingsSlots } from './settings-slot-contents';
import { useSupportUnread } from '@/lib/support/use-support-unread';

export interface SessionSettingsPanelProps {
  open: boolean;
  onClose: () => void;
  interpretation: Interpretation;
  mics: { devices: MicDevice[]; loading: boolean; refresh: (quiet?: boolean) => Promise<void> };
}

const CREDIT_UPDATE_EVENT = 'credit-update';

/** The desktop settings panel on the session: what only this component holds (volume, microphones, credit) in, the actions on it out. */
export function SessionSettingsPanel({ open, onClose, interpretation, mics }: SessionSettingsPanelProps) {
  const { actions } = useSession();
  const display = useDisplaySettings();
  const user = useSettingsUser();
  const { permissionState } = useAudioPermissionContext();
  const virtualMic = useVirtualMicDevice();
  const flows = useDeviceFlowSet();
  const supportUnread = useSupportUnread();
  const [volume, setVolume] = useState(ttsVolume);
  const [credit, setCredit] = useState<{ minLeft: number | null; total: number | null }>({ minLeft: null, total: null });
  const [desktopApp] = useState(() => isDesktopApp());

  // Each opening refreshes the microphone list.
  const refresh = mics.refresh;
  useEffect(() => {
    if (open) void refresh(true);
  }, [open, refresh]);
  useEffect(() => {
    const onCredit = (event: Event) => {
      const minLeft = (event as CustomEvent<{ minLeft?: unknown }>).detail?.minLeft;
      if (typeof minLeft === 'number' && Number.isFinite(minLeft)) setCredit((c) => ({ ...c, minLeft }));
    };
    window.addEventListener(CREDIT_UPDATE_EVENT, onCredit);
    return () => window.removeEventListener(CREDIT_UPDATE_EVENT, onCredit);
  }, []);

  const setup = <InterpreterSetupDialog interpretation={interpretation} />;
  if (!display) return setup;
  const changeVolume = (percent: number) => {
    const stored = storeTtsVolume(percent);
    setVolume(stored);
    actions.setTtsVolume(stored);
  };
  return (
    <>
    {setup}
    <OverlaySettingsPanel
      isOpen={open}
      onClose={onClose}
      ttsVolume={volume}
      onTtsVolumeChange={changeVolume}
      audioDevices={mics.devices}
      // A recording switches its capture over; the panel's picker stays live while recording.
      onAudioDeviceChange={(deviceId) => void actions.chooseMic(deviceId, mics.devices)}
      onRefreshAudioDevices={() => mics.refresh()}
      isAudioDeviceLocked={false}
      micPermission={permissionState}
      isAudioDevicesLoading={mics.loading}
      virtualMicEnabled={virtualMic.enabled}
      virtualMicInstalled={virtualMic.installed === true}
      onVirtualMicReinstall={desktopApp ? flows.reinstallVirtualMic : undefined}
      onVirtualMicUninstall={desktopApp ? flows.removeVirtualMic : undefined}
      onMeetingModeChange={interpretation.onMeetingModeChange}
      creditMinLeft={credit.minLeft}
      creditTotalMin={credit.total}
      userData={user}
      supportUnreadCount={supportUnread.count}
      slots={sessionSettingsSlots}
    />
    </>
  );
}
