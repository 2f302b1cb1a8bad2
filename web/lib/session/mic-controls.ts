// The settings and the microphone choice, also while a recording or the idle pass-through runs.
import { chooseMicrophone } from '@/lib/mic-selection/choose-mic';
import type { EngineContext } from './engine-context';
import type { SessionSettings } from './types';

export interface MicControls {
  updateSettings(change: Partial<SessionSettings>): void;
  selectMic(deviceId: string): void;
  chooseMic(deviceId: string, listed: ReadonlyArray<{ deviceId: string; label: string }>): Promise<void>;
}

export function createMicControls(ctx: EngineContext): MicControls {
  const { deps, store, shell, seams } = ctx;

  function updateSettings(change: Partial<SessionSettings>): void {
    const next = { ...ctx.settings(), ...change };
    store.set({ settings: next });
    const { mic, desktop } = ctx.current();
    if (change.isMicMuted !== undefined && mic.track) mic.track.enabled = !next.isMicMuted;
    if (change.isDesktopMuted !== undefined && desktop.live.track) desktop.live.track.enabled = !next.isDesktopMuted;
  }

  function selectMic(deviceId: string): void {
    store.set({ selectedMicId: deviceId });
    updateSettings({ audioDeviceId: deviceId });
  }

  /** A switched web-view capture: its track is the session's microphone track, muted as the switch says. */
  function adoptMicStream(stream: MediaStream): void {
    const { mic } = ctx.current();
    mic.live.stream = stream;
    const track = stream.getAudioTracks()[0] ?? null;
    mic.track = track;
    if (track) track.enabled = !ctx.settings().isMicMuted;
  }

  async function chooseMic(deviceId: string, listed: ReadonlyArray<{ deviceId: string; label: string }>): Promise<void> {
    const label = listed.find((d) => d.deviceId === deviceId)?.label ?? '';
    await chooseMicrophone(
      {
        isDesktopApp: shell.isDesktopApp,
        isWindowsApp: shell.isWindowsApp,
        isIOS: shell.isIOS,
        isRecording: () => ctx.state().audioRecording,
        recordingMic: () => {
          const { mic } = ctx.current();
          return { backend: mic.backend, stream: mic.live.stream, pc: mic.live.pc ?? null };
        },
        passThroughBackend: () => seams.idleMic.heldBackend?.() ?? null,
        reopenPassThrough: async () => seams.idleMic.reopen?.(),
        select: selectMic,
        adoptStream: adoptMicStream,
        native: deps.native,
        media: deps.media,
        alert: (key) => deps.alert(deps.t()(key)),
        firstListedId: () => listed[0]?.deviceId ?? '',
      },
      { deviceId, label },
    );
  }

  return { updateSettings, selectMic, chooseMic };
}
