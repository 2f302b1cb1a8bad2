// The session engine's view of the pass-through. The session component attaches the one it made
// while it is mounted; without one nothing is handed over and a returned microphone is released.
import { stopAudioCapture } from '@/lib/host/native-audio';
import { releaseMicCapture } from '@/lib/mic-capture/release-capture';
import type { IdleMicSeam } from '@/lib/session/seams';
import type { MicCapture } from '@/lib/session/types';
import type { IdlePassThrough } from './pass-through';
import { ignoreError } from '@/lib/errors/ignore-error';

export interface IdleMicSlot {
  seam: IdleMicSeam;
  /** Makes `passThrough` the one the engine talks to; answers the function that detaches it. */
  attach(passThrough: IdlePassThrough): () => void;
}

// Without a pass-through nothing holds what a Stop hands back: the host's capture, the relay, the
// tracks and the mixer that fed the virtual microphone all end here. The mixer goes first, at
// once, so that a Start right after the Stop builds a new one.
export async function releaseReturnedMic(capture: MicCapture, stopMixer: () => Promise<void>): Promise<void> {
  const mixerDown = stopMixer().catch((error) => ignoreError("the mixer's teardown lets each step fail on its own", error));
  await releaseMicCapture(capture, { stopAudioCapture });
  await mixerDown;
}

export function createIdleMicSlot(releaseUnheld: (capture: MicCapture) => Promise<void>): IdleMicSlot {
  let attached: IdlePassThrough | null = null;
  return {
    seam: {
      expectTake: (run) => attached?.expectTake(run),
      forgetTake: (run) => attached?.forgetTake(run),
      take: async (run) => (attached ? attached.take(run) : null),
      giveBack: (capture) => (attached ? attached.giveBack(capture) : releaseUnheld(capture)),
      stop: async () => attached?.stop(),
      isUp: () => attached?.isUp() ?? false,
      heldBackend: () => attached?.heldBackend() ?? null,
      reopen: async () => attached?.reopen(),
    },
    attach(passThrough) {
      attached = passThrough;
      return () => {
        if (attached === passThrough) attached = null;
      };
    },
  };
}
