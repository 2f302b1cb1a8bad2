import { invoke, type InvokeOptions } from './bridge';

export interface WasapiDeviceInfo {
  id: string;
  name: string;
  device_type: 'capture' | 'render';
  is_default: boolean;
}

export interface InstallResult {
  installed: boolean;
  message: string;
}

export interface ActiveMicrophoneConsumer {
  appId: string;
  appName: string;
  deviceId: string;
  deviceName: string;
  isVemoraVirtualMic: boolean;
}

type NoArgs = Record<string, never>;

/** The application's own commands: argument object and success value of each. */
export interface AppCommands {
  get_cursor_position: { args: NoArgs; result: [number, number] };
  set_window_geometry: { args: { x: number; y: number; width: number; height: number }; result: null };
  get_app_channel: { args: NoArgs; result: 'beta' | 'stable' };
  begin_external_auth: { args: { baseUrl: string }; result: null };
  open_external_url: { args: { url: string }; result: null };
  list_audio_devices: { args: NoArgs; result: WasapiDeviceInfo[] };
  start_audio_capture: { args: { mode: string; deviceId?: string | null; source?: string | null }; result: null };
  stop_audio_capture: { args: { source?: string | null }; result: null };
  wav_dump_start: { args: { streamId: string; fileName: string; sampleRate: number }; result: string };
  wav_dump_stop: { args: { streamId: string }; result: null };
  virtual_mic_start: { args: NoArgs; result: null };
  virtual_mic_stop: { args: NoArgs; result: null };
  virtual_mic_write: { args: { samplesB64: string }; result: null };
  virtual_mic_is_installed: { args: NoArgs; result: boolean };
  virtual_mic_is_loaded: { args: NoArgs; result: boolean };
  virtual_mic_install: { args: NoArgs; result: InstallResult };
  virtual_mic_uninstall: { args: NoArgs; result: null };
  virtual_mic_diagnose: { args: NoArgs; result: string };
  virtual_mic_consumer_pos: { args: NoArgs; result: number };
  virtual_mic_consumer_apps: { args: NoArgs; result: string[] };
  active_microphone_consumers: { args: NoArgs; result: ActiveMicrophoneConsumer[] };
  virtual_display_is_installed: { args: NoArgs; result: boolean };
  virtual_display_is_loaded: { args: NoArgs; result: boolean };
  virtual_display_install: { args: NoArgs; result: InstallResult };
  virtual_display_uninstall: { args: NoArgs; result: null };
  virtual_display_plug_in: { args: { connectorIndex: number; edid: number }; result: null };
  virtual_display_plug_in_offscreen: { args: { connectorIndex: number; edid: number }; result: null };
  virtual_display_plug_out: { args: { connectorIndex: number }; result: null };
  virtual_display_move_offscreen: { args: NoArgs; result: null };
  virtual_display_update_mode: {
    args: { connectorIndex: number; width: number; height: number; hz: number };
    result: null;
  };
  virtual_display_start_capture: { args: NoArgs; result: null };
  virtual_display_stop_capture: { args: NoArgs; result: null };
  /** The newest JPEG frame; empty when there is none. */
  virtual_display_get_frame: { args: NoArgs; result: ArrayBuffer };
  open_privacy_settings: { args: { name: string }; result: null };
}

export type AppCommandName = keyof AppCommands;

type ArgsParam<K extends AppCommandName> =
  AppCommands[K]['args'] extends NoArgs ? [args?: NoArgs] : [args: AppCommands[K]['args']];

/** Calls one of the application's commands with its typed arguments. */
export function invokeCommand<K extends AppCommandName>(
  command: K,
  ...[args]: ArgsParam<K>
): Promise<AppCommands[K]['result']> {
  return invoke<AppCommands[K]['result']>(command, args ?? {});
}

/** `wav_dump_write`: raw sample bytes for the dump stream `streamId`. */
export function wavDumpWrite(streamId: string, bytes: ArrayBuffer | ArrayBufferView): Promise<null> {
  const options: InvokeOptions = { headers: { 'stream-id': streamId } };
  return invoke<null>('wav_dump_write', bytes, options);
}
