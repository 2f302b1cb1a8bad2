import { VIRTUAL_MIC_PATTERN } from '@/lib/mic-selection/device-list';
import type { AudioDevice } from './control-bar-props';
import { ignoreError } from '@/lib/errors/ignore-error';

/** The microphones the picker offers: not the virtual microphone, none without an id. */
export function offeredDevices(devices: readonly AudioDevice[]): AudioDevice[] {
  return devices.filter((d) => d.deviceId.trim() !== '' && !VIRTUAL_MIC_PATTERN.test(d.label));
}

export const REMINDER_DISMISSED_KEY = 'lc_input_device_reminder_dismissed';
export const REMINDER_SHOWN_KEY = 'lc_input_device_reminder_shown';

function read(storage: () => Storage, key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

function write(storage: () => Storage, key: string, value: string): void {
  try {
    storage().setItem(key, value);
  } catch (error) {
    ignoreError('storage refused: the reminder may show again', error);
  }
}

/** Whether the input reminder shows now; showing it marks it shown for this run of the application. */
export function takeReminderTurn(): boolean {
  const local = () => window.localStorage;
  const session = () => window.sessionStorage;
  if (read(local, REMINDER_DISMISSED_KEY) === 'true' || read(session, REMINDER_SHOWN_KEY) === 'true') return false;
  write(session, REMINDER_SHOWN_KEY, 'true');
  return true;
}

export function rememberReminderDismissed(): void {
  write(() => window.localStorage, REMINDER_DISMISSED_KEY, 'true');
}
