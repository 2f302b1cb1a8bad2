// Closing the window while recording (or while the idle microphone or the mixer is up): the
// close is held until the stop has finished, at most 2500 ms, then the window is destroyed.
export const CLOSE_HOLD_MS = 2500;

export interface CloseHoldDeps {
  isRecording: () => boolean;
  isIdleMicOrMixerUp: () => boolean;
  /** A user-initiated stop that releases the server sessions first. */
  stopRecording: () => Promise<void>;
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
    const recording = deps.isRecording();
    if (!recording && !deps.isIdleMicOrMixerUp()) {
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
    (recording ? deps.stopRecording() : deps.stopIdleMic()).catch(() => {}).finally(finish);
    return true;
  };
}
