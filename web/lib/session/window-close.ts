import { ignoreError } from '@/lib/errors/ignore-error';
// Closing the window while the recording holds server sessions (a recording, a start or a stop
// under way, a release not answered yet), or while the idle microphone or the mixer is up: the
// close is held until the stop has finished and the releases are answered, at most 2500 ms, then
// the window is destroyed.
export const CLOSE_HOLD_MS = 2500;

export interface CloseHoldDeps {
  holdsSessions: () => boolean;
  isIdleMicOrMixerUp: () => boolean;
  /** Releases the server sessions at once, then stops; settles once the releases are answered. */
  stopForExit: () => Promise<void>;
  stopIdleMic: () => Promise<void>;
  destroy: () => void;
  holdMs?: number;
}

/** Answers the handler of a close request: true when the close is held. */
export function createCloseHandler(deps: CloseHoldDeps): () => boolean {
  let closing = false;
  return () => {
    if (closing) return true;
    closing = true;
    const holds = deps.holdsSessions();
    if (!holds && !deps.isIdleMicOrMixerUp()) {
      deps.destroy();
      return false;
    }
    let destroyed = false;
    const finish = () => {
      if (destroyed) return;
      destroyed = true;
      clearTimeout(timer);
      deps.destroy();
    };
    const timer = setTimeout(finish, deps.holdMs ?? CLOSE_HOLD_MS);
    (holds ? deps.stopForExit() : deps.stopIdleMic()).catch((error) => ignoreError('the window closes all the same: the stop reports its own failure', error)).finally(finish);
    return true;
  };
}
