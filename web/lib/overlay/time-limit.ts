export const WINDOW_OPERATION_LIMIT_MS = 1500;
export const OVERLAY_IPC_TIMEOUT = 'overlay ipc timeout';

/** Races a window operation against the time limit; the loser's outcome is dropped. */
export function limited<T>(operation: Promise<T>): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(OVERLAY_IPC_TIMEOUT)), WINDOW_OPERATION_LIMIT_MS);
  });
  return Promise.race([operation, timeout]).finally(() => clearTimeout(timer));
}
