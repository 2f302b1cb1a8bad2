// The microphones offered for a recording: the host's capture endpoints in the desktop app, the
// web view's audio inputs elsewhere. The product's own virtual microphone is never one of them.
import type { WasapiDeviceInfo } from '@/lib/host/commands';
import { VIRTUAL_MIC_PATTERN } from '@/lib/mic-capture/capture-ports';

export interface MicDevice {
  deviceId: string;
  label: string;
}

export { VIRTUAL_MIC_PATTERN };

/** Capture endpoints without the virtual microphone, one per id; of two with one id the default one. */
export function hostMicList(endpoints: readonly WasapiDeviceInfo[]): { devices: MicDevice[]; defaultId: string | undefined } {
  const kept = new Map<string, WasapiDeviceInfo>();
  for (const e of endpoints) {
    if (e.device_type !== 'capture' || VIRTUAL_MIC_PATTERN.test(e.name)) continue;
    const earlier = kept.get(e.id);
    if (!earlier || (e.is_default && !earlier.is_default)) kept.set(e.id, e);
  }
  const list = [...kept.values()];
  return { devices: list.map((e) => ({ deviceId: e.id, label: e.name })), defaultId: list.find((e) => e.is_default)?.id };
}

/** The web view's audio inputs without the virtual microphone. */
export function browserMicList(devices: readonly MediaDeviceInfo[]): MicDevice[] {
  return devices
    .filter((d) => d.kind === 'audioinput' && !VIRTUAL_MIC_PATTERN.test(d.label))
    .map((d) => ({ deviceId: d.deviceId, label: d.label }));
}

/**
 * Outside the desktop app, a selection no longer listed becomes the route's `deviceId` when
 * listed, else the stored one when listed, else the first input.
 */
export function browserSelection(selected: string, devices: readonly MicDevice[], queryId: string | null, storedId: string | null): string {
  const listed = (id: string | null) => id !== null && id !== '' && devices.some((d) => d.deviceId === id);
  if (listed(selected)) return selected;
  if (listed(queryId)) return queryId as string;
  if (listed(storedId)) return storedId as string;
  return devices[0]?.deviceId ?? '';
}

/** The selection after a refresh: kept when still listed, else the default, else the first, else none. */
export function selectionAfterRefresh(selected: string, devices: readonly MicDevice[], defaultId?: string): string {
  if (devices.some((d) => d.deviceId === selected)) return selected;
  return defaultId ?? devices[0]?.deviceId ?? '';
}
