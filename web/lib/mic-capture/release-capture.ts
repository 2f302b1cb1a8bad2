// Releasing a live microphone, the same for the session engine, the idle pass-through and the
// slot that has no pass-through: the host's capture first, then the relay, then the tracks.
import type { MicCapture, NativeCaptureLike } from './capture-ports';
import { ignoreError } from '@/lib/errors/ignore-error';

export function stopTracks(stream: MediaStream | null): void {
  stream?.getTracks().forEach((track) => track.stop());
}

export async function runCleanup(cleanup: (() => void | Promise<void>) | null): Promise<void> {
  try {
    await cleanup?.();
  } catch (error) {
    ignoreError('the relay is gone either way', error);
  }
}

/** `native`: the host's capture calls of the releasing side (a run's own may decline the stop). */
export async function releaseMicCapture(capture: MicCapture, native: Pick<NativeCaptureLike, 'stopAudioCapture'>): Promise<void> {
  if (capture.backend === 'windows-wasapi') await native.stopAudioCapture('mic').catch((error) => ignoreError('the host capture is gone either way: the relay and the tracks are released next', error));
  await runCleanup(capture.cleanup);
  stopTracks(capture.stream);
}
