export type PermissionStatus = 'checking' | 'prompt' | 'granted' | 'denied';

export interface AudioInputDevice {
  deviceId: string;
  label: string;
  groupId: string;
}

export type PermissionErrorKey =
  | 'mcMicDenied'
  | 'mcMicNotFound'
  | 'mcMicNotReadable'
  | 'mcMicAccessError'
  | 'mcMicRequestError';

export function statusFromPermission(state: PermissionState): PermissionStatus {
  if (state === 'granted') return 'granted';
  if (state === 'denied') return 'denied';
  return 'prompt';
}

export function audioInputs(devices: MediaDeviceInfo[]): AudioInputDevice[] {
  return devices
    .filter((d) => d.kind === 'audioinput')
    .map((d) => ({
      deviceId: d.deviceId,
      label: d.label || `Microphone ${d.deviceId.slice(0, 5)}`,
      groupId: d.groupId,
    }));
}

/**
 * The stored list is replaced only when it really changed: another count, a device with another
 * label, or a device that was not there before (one microphone swapped for another).
 */
export function deviceListChanged(previous: AudioInputDevice[], next: AudioInputDevice[]): boolean {
  if (previous.length !== next.length) return true;
  const labels = new Map(previous.map((d) => [d.deviceId, d.label]));
  return next.some((d) => labels.get(d.deviceId) !== d.label);
}

function failureName(error: unknown): string | undefined {
  if (typeof error === 'object' && error !== null && 'name' in error) {
    const { name } = error as { name: unknown };
    if (typeof name === 'string') return name;
  }
  return undefined;
}

export function isPermissionDenial(error: unknown): boolean {
  const name = failureName(error);
  return name === 'NotAllowedError' || name === 'PermissionDeniedError';
}

/** Which text explains a failed microphone request. */
export function requestErrorKey(error: unknown): PermissionErrorKey {
  switch (failureName(error)) {
    case 'NotAllowedError':
    case 'PermissionDeniedError':
      return 'mcMicDenied';
    case 'NotFoundError':
    case 'DevicesNotFoundError':
      return 'mcMicNotFound';
    case 'NotReadableError':
    case 'TrackStartError':
      return 'mcMicNotReadable';
  }
  return typeof DOMException !== 'undefined' && error instanceof DOMException
    ? 'mcMicAccessError'
    : 'mcMicRequestError';
}
