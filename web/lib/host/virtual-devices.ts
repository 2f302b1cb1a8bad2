// The page's side of the virtual devices' driver commands: each calls one host command without
// arguments (the plug-in takes its connector) and passes its answer or refusal through.
import { invokeCommand, type ActiveMicrophoneConsumer, type InstallResult } from './commands';

export function virtualMicIsInstalled(): Promise<boolean> {
  return invokeCommand('virtual_mic_is_installed');
}

export function virtualMicInstall(): Promise<InstallResult> {
  return invokeCommand('virtual_mic_install');
}

export async function virtualMicUninstall(): Promise<void> {
  await invokeCommand('virtual_mic_uninstall');
}

export function virtualMicDiagnose(): Promise<string> {
  return invokeCommand('virtual_mic_diagnose');
}

/** The driver's read position in the ring, or −1 while the ring is not open. */
export function virtualMicConsumerPos(): Promise<number> {
  return invokeCommand('virtual_mic_consumer_pos');
}

/** The ids of the applications reading the virtual microphone. */
export function virtualMicConsumerApps(): Promise<string[]> {
  return invokeCommand('virtual_mic_consumer_apps');
}

export function activeMicrophoneConsumers(): Promise<ActiveMicrophoneConsumer[]> {
  return invokeCommand('active_microphone_consumers');
}

export function virtualDisplayIsInstalled(): Promise<boolean> {
  return invokeCommand('virtual_display_is_installed');
}

export function virtualDisplayInstall(): Promise<InstallResult> {
  return invokeCommand('virtual_display_install');
}

export async function virtualDisplayPlugIn(connectorIndex: number, edid: number): Promise<void> {
  await invokeCommand('virtual_display_plug_in', { connectorIndex, edid });
}

export async function virtualDisplayMoveOffscreen(): Promise<void> {
  await invokeCommand('virtual_display_move_offscreen');
}
