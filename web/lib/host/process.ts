import { invoke } from './bridge';

/** Ends the program with the given exit code; the promise settles only if the host refuses. */
export function exitApp(code = 0): Promise<void> {
  return invoke<void>('plugin:process|exit', { code });
}

/** Starts the program anew; the promise settles only if the host refuses. */
export function relaunch(): Promise<void> {
  return invoke<void>('plugin:process|restart', {});
}
