import { invoke, type InvokeOptions } from './bridge';
import type { CommandArgs, NoArgs } from './contract';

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

/** The success value of each application command that takes JSON. */
interface CommandResults {
  get_cursor_position: [number, number];
  set_window_geometry: null;
  get_app_channel: 'beta' | 'stable';
  begin_external_auth: { url: string };
  open_external_url: null;
  list_audio_devices: WasapiDeviceInfo[];
  start_audio_capture: null;
  stop_audio_capture: null;
  wav_dump_start: string;
  wav_dump_stop: null;
  virtual_mic_start: null;
  virtual_mic_stop: null;
  virtual_mic_write: null;
  virtual_mic_is_installed: boolean;
  virtual_mic_is_loaded: boolean;
  virtual_mic_install: InstallResult;
  virtual_mic_uninstall: null;
  virtual_mic_diagnose: string;
  virtual_mic_consumer_pos: number;
  virtual_mic_consumer_apps: string[];
  active_microphone_consumers: ActiveMicrophoneConsumer[];
  virtual_display_is_installed: boolean;
  virtual_display_is_loaded: boolean;
  virtual_display_install: InstallResult;
  virtual_display_uninstall: null;
  virtual_display_plug_in: null;
  virtual_display_plug_in_offscreen: null;
  virtual_display_plug_out: null;
  virtual_display_move_offscreen: null;
  virtual_display_update_mode: null;
  virtual_display_start_capture: null;
  virtual_display_stop_capture: null;
  /** The newest JPEG frame; empty when there is none. */
  virtual_display_get_frame: ArrayBuffer;
  open_privacy_settings: null;
}

/** The application's own commands: argument object (from the bridge's contract) and success value of each. */
export type AppCommands = {
  [K in keyof CommandArgs]: { args: CommandArgs[K]; result: K extends keyof CommandResults ? CommandResults[K] : never };
};
// A command of the contract without a result here, or a result of no command, fails the type check.
type SameKeys<A, B> = [Exclude<keyof A, keyof B>, Exclude<keyof B, keyof A>] extends [never, never] ? true : never;
const resultsMatchTheContract: SameKeys<CommandArgs, CommandResults> = true;
void resultsMatchTheContract;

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
