import { invokeOperation } from './operations';

/** Ends the program with the given exit code; the promise settles only if the host refuses. */
export function exitApp(code = 0): Promise<void> {
  return invokeOperation('process', 'exit', { code }) as Promise<void>;
}

/** Starts the program anew; the promise settles only if the host refuses. */
export function relaunch(): Promise<void> {
  return invokeOperation('process', 'restart') as Promise<void>;
}
