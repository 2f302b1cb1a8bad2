import { profileWritable } from '@/lib/host/profile';
import { reportStorageFailure } from './storage-notices';

// The web engine's local storage takes every write without a word, also when nothing reaches
// the disk: the host's answer is the only way to know.
const PROFILE_CHECK_INTERVAL_MS = 30_000;

/**
 * Asks the host now and then every 30 s whether the profile folder can be written, until it
 * cannot; a check that fails says nothing about the folder, and the next comes all the same.
 * Returns the stop.
 */
export function watchProfileFolder(): () => void {
  let stopped = false;
  let failing = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const check = async () => {
    let writable: unknown;
    try {
      writable = await profileWritable();
      failing = false;
    } catch (error) {
      // Once per run of failed checks: the log is not filled every 30 s.
      if (!failing) console.warn('[Storage] the profile folder cannot be checked:', error);
      failing = true;
    }
    if (stopped) return;
    if (writable === false) reportStorageFailure('profile-unwritable');
    else timer = setTimeout(() => void check(), PROFILE_CHECK_INTERVAL_MS);
  };
  void check();
  return () => {
    stopped = true;
    clearTimeout(timer);
  };
}
