// The session engine's view of the pass-through. The session component attaches the one it made
// while it is mounted; without one nothing is handed over and a returned microphone is released.
import type { IdleMicSeam } from '@/lib/session/seams';
import type { MicCapture } from '@/lib/session/types';
import type { IdlePassThrough } from './pass-through';

let attached: IdlePassThrough | null = null;

/** Makes `passThrough` the one the engine talks to; answers the function that detaches it. */
export function attachIdlePassThrough(passThrough: IdlePassThrough): () => void {
  attached = passThrough;
  return () => {
    if (attached === passThrough) attached = null;
  };
}

/** The attached pass-through, or null. */
export function idlePassThrough(): IdlePassThrough | null {
  return attached;
}

export function idleMicSeam(releaseUnheld: (capture: MicCapture) => Promise<void>): IdleMicSeam {
  return {
    take: async (run) => (attached ? attached.take(run) : null),
    giveBack: (capture) => (attached ? attached.giveBack(capture) : releaseUnheld(capture)),
    stop: async () => attached?.stop(),
    isUp: () => attached?.isUp() ?? false,
    heldBackend: () => attached?.heldBackend() ?? null,
    reopen: async () => attached?.reopen(),
  };
}
