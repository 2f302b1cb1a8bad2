'use client';

import { useSearchParams } from 'next/navigation';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { usePublishTalkKey } from '@/components/caption-view/talk-key-slot';
import { usePermissionGateContext } from '@/components/devices/DeviceFlows';
import { useAudioPermissionContext } from '@/lib/audio-permission/audio-permission-context';
import { useVirtualMicDevice } from '@/lib/devices/use-device-flows';
import { inDesktopShell } from '@/lib/config/shell';
import { interpretationLanguages } from '@/lib/interpretation/languages';
import { useInterpretation, type InterpretationSettings } from '@/lib/interpretation/use-interpretation';
import { useMicDevices } from '@/lib/mic-selection/use-mic-devices';
import { LevelMeters } from '@/lib/session-events/level-meters';
import { backendSessionOf } from '@/lib/ptt/backend-session';
import { sendPushToTalk, updateSettings, type PushToTalkAction, type SessionCallsOptions } from '@/lib/ptt/session-calls';
import { usePushToTalk } from '@/lib/ptt/use-push-to-talk';
import { isSessionActive, useSession, useSessionStore, type SessionSource } from '@/lib/session';
import { useShareEntry } from '@/components/share/ShareProvider';
import { useSupportUnread } from '@/lib/support/use-support-unread';
import { useDocumentArea } from '@/lib/document-history/document-area-slot';
import { ControlBar } from './ControlBar';
import { MicVoiceLockDialog } from './MicVoiceLockDialog';
import { SessionDocumentControls } from './SessionDocumentControls';
import { SessionSettingsPanel } from '@/components/settings/SessionSettingsPanel';

/** The control bar on the session engine: the user's actions out (the bar reads the session's state itself). */
export function SessionControlBar({ onRecordRoute, inline = false }: { onRecordRoute: boolean; inline?: boolean }) {
  const store = useSessionStore();
  const { state, actions } = useSession();
  const docNum = useSearchParams().get('doc_num');
  const { permissionState } = useAudioPermissionContext();
  const virtualMic = useVirtualMicDevice();
  const gate = usePermissionGateContext();
  const recording = state.isAudioRecording;
  const share = useShareEntry();
  const documentArea = useDocumentArea();
  const settings = state.settings;
  const supportUnread = useSupportUnread();

  const calls: SessionCallsOptions = useMemo(() => ({ base: () => store.get().webRtcBase }), [store]);
  const backendSession = useCallback(
    (source: SessionSource) => backendSessionOf(store.get(), store.actions.backendSessionIdOf, source),
    [store],
  );

  const interpretation = useInterpretation({
    settings,
    update: (change: Partial<InterpretationSettings>) => actions.updateSettings(change),
    isRecording: isSessionActive(state),
    virtualMicInstalled: virtualMic.installed,
    installCheckFinished: virtualMic.installCheckFinished,
    updateMicSettings: (body) => updateSettings(calls, 'mic', backendSession('mic'), body),
    updateDesktopSettings: (body) => updateSettings(calls, 'desktop', backendSession('desktop'), body),
  });
  const talkKey = usePushToTalk({
    enabled: settings.isPushToTalkEnabled,
    recording: state.phase === 'recording',
    send: (action: PushToTalkAction) => sendPushToTalk(calls, backendSession('mic'), action),
  });
  // The caption panel's reminder to hold the key stays quiet while it is held.
  usePublishTalkKey(talkKey);
  const mics = useMicDevices({ selectedId: state.selectedMicId, select: actions.selectMic, permissionState });
  const [settingsOpen, setSettingsOpen] = useState(false);

  // The level layers of the record button ease towards the session's voice activity while recording.
  const micFill = useRef<HTMLDivElement>(null);
  const desktopFill = useRef<HTMLDivElement>(null);
  const [meters] = useState(() => new LevelMeters(() => ({ mic: micFill.current, desktop: desktopFill.current })));
  useEffect(() => {
    if (!recording) return;
    meters.start();
    return () => meters.stop();
  }, [meters, recording]);
  useEffect(() => {
    meters.setTarget('mic', store.levels.get('mic'));
    meters.setTarget('desktop', store.levels.get('desktop'));
    return store.levels.subscribe((source, level) => meters.setTarget(source, level));
  }, [meters, store]);

  const windowedShell = inDesktopShell() && !inline;
  const languages = interpretationLanguages;
  return (
    <>
      <ControlBar
        inline={inline}
        recButtonFillRef={micFill}
        recButtonDesktopFillRef={desktopFill}
        base={onRecordRoute ? 'r' : undefined}
        docNum={docNum}
        onStartRecording={() => void actions.onStartRecording()}
        onStopRecording={() => void actions.onStopRecording()}
        onCreateNewDoc={() => void actions.onCreateNewDoc()}
        onMeetingModeChange={interpretation.onMeetingModeChange}
        virtualMicInstalled={virtualMic.installed}
        virtualMicTrafficStatus={windowedShell ? virtualMic.trafficStatus : undefined}
        permissionsReady={gate ? gate.allGranted : true}
        onSelectRecMode={windowedShell ? undefined : interpretation.onSelectRecMode}
        inputLanguages={languages}
        outputLanguages={languages}
        onSelectInputLang={interpretation.onSelectInputLang}
        onSelectOutputLang={interpretation.onSelectOutputLang}
        onSwapLanguages={interpretation.onSwapLanguages}
        onToggleTTS={windowedShell ? undefined : interpretation.onToggleTTS}
        muteSwitches={windowedShell}
        onToggleMicTts={windowedShell ? interpretation.onToggleMicTts : undefined}
        onToggleDesktopTts={windowedShell ? interpretation.onToggleDesktopTts : undefined}
        audioDevices={mics.devices}
        onAudioDeviceChange={(deviceId) => void actions.chooseMic(deviceId, mics.devices)}
        onRefreshAudioDevices={mics.refresh}
        isAudioDevicesLoading={mics.loading}
        micPermission={permissionState}
        onReconnectRetry={() => actions.retryReconnect()}
        onShareClick={share?.create}
        isCreatingShare={share?.busy}
        onShareUnavailable={share?.showStartNotice}
        onSettingsClick={inDesktopShell() ? () => setSettingsOpen((o) => !o) : undefined}
        // The support desk's unread replies.
        settingsBadge={supportUnread.count > 0}
        documentControls={documentArea ? <SessionDocumentControls area={documentArea} /> : undefined}
      />
      {inDesktopShell() && (
        <SessionSettingsPanel open={settingsOpen} onClose={() => setSettingsOpen(false)} interpretation={interpretation} mics={mics} />
      )}
      <MicVoiceLockDialog open={interpretation.micVoiceLockOpen} onClose={interpretation.closeMicVoiceLock} />
    </>
  );
}
