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

/** The desktop settings panel on the session: the engine's state in, its actions out. */
export function SessionSettingsPanel({ open, onClose, interpretation, mics }: SessionSettingsPanelProps) {
  const { state, actions } = useSession();
  const display = useDisplaySettings();
  const user = useSettingsUser();
  const { permissionState } = useAudioPermissionContext();
  const virtualMic = useVirtualMicDevice();
  const flows = useDeviceFlowSet();
  const supportUnread = useSupportUnread();
  const [volume, setVolume] = useState(ttsVolume);
  const [credit, setCredit] = useState<{ minLeft: number | null; total: number | null }>({ minLeft: null, total: null });
  const [desktopApp] = useState(() => isDesktopApp());
  const settings = state.settings;
  const recording = state.isAudioRecording;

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
      captionAlign={display.align}
      onCaptionAlignChange={display.setAlign}
      zoomLevel={display.zoomLevel}
      onZoomLevelChange={display.setZoomLevel}
      textFontSize={display.fontSize}
      onTextFontSizeChange={display.setFontSize}
      windowOpacity={display.opacity}
      onWindowOpacityChange={display.setOpacity}
      ttsVolume={volume}
      onTtsVolumeChange={changeVolume}
      audioDevices={mics.devices}
      selectedAudioDeviceId={state.selectedMicId}
      // A recording switches its capture over; the panel's picker stays live while recording.
      onAudioDeviceChange={(deviceId) => void actions.chooseMic(deviceId, mics.devices)}
      onRefreshAudioDevices={() => mics.refresh()}
      isAudioDeviceLocked={false}
      micPermission={permissionState}
      isAudioDevicesLoading={mics.loading}
      webRtcBaseUrl={state.webRtcBase}
      onWebRtcBaseUrlChange={actions.setWebRtcBase}
      isWebRtcBaseUrlLocked={recording}
      virtualMicEnabled={virtualMic.enabled}
      virtualMicInstalled={virtualMic.installed === true}
      isVirtualMicLocked={recording}
      onVirtualMicReinstall={desktopApp ? flows.reinstallVirtualMic : undefined}
      onVirtualMicUninstall={desktopApp ? flows.removeVirtualMic : undefined}
      isMeetingMode={settings.isPushToTalkEnabled}
      onMeetingModeChange={interpretation.onMeetingModeChange}
      isModeChangeLocked={recording}
      isFullscreenMode={settings.isFullscreenMode}
      onFullscreenModeChange={(on) => actions.updateSettings({ isFullscreenMode: on })}
      speakerGender={settings.speakerGender}
      onSpeakerGenderChange={(speakerGender) => actions.updateSettings({ speakerGender })}
      interpreterVoice={settings.interpreterVoice}
      onInterpreterVoiceChange={(interpreterVoice) => actions.updateSettings({ interpreterVoice })}
      enableDiarization={settings.enableDiarization}
      onEnableDiarizationChange={state.appChannel === 'beta' ? (enableDiarization) => actions.updateSettings({ enableDiarization }) : undefined}
      creditMinLeft={credit.minLeft}
      creditTotalMin={credit.total}
      userData={user}
      supportUnreadCount={supportUnread.count}
      slots={sessionSettingsSlots}
    />
    </>
  );
}
