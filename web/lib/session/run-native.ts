// The host captures as one run may use them: no start once the run is over, no stop of a capture
// that a later run started.
import type { EngineContext } from './engine-context';
import type { NativeCaptureLike } from '@/lib/mic-capture/capture-ports';
import { captureStarted, isLive, mayStopCapture, type CaptureSource } from './run-state';

/** Thrown by a step of a start that a stop (or a newer start) has superseded. */
export class Superseded extends Error {}

const keyOf = (source: string | null | undefined): CaptureSource | null =>
  source === 'mic' || source === 'loopback' ? source : null;
const CAPTURE_SOURCES: readonly CaptureSource[] = ['mic', 'loopback'];

export function nativeFor(ctx: EngineContext, run: number): NativeCaptureLike {
  const { native } = ctx.deps;
  return {
    createNativeCaptureStream: (source) => native.createNativeCaptureStream(source),
    async startAudioCapture(mode, deviceId, source) {
      if (!isLive(ctx.state(), run)) throw new Superseded();
      const key = keyOf(source ?? mode);
      if (key) ctx.commit(captureStarted(ctx.state(), key, run));
      await native.startAudioCapture(mode, deviceId, source);
    },
    async stopAudioCapture(source) {
      const key = keyOf(source);
      if (key && !mayStopCapture(ctx.state(), key, run)) return;
      if (source) return native.stopAudioCapture(source);
      // Every capture: those of a later run stay.
      const mine = CAPTURE_SOURCES.filter((each) => mayStopCapture(ctx.state(), each, run));
      if (mine.length === CAPTURE_SOURCES.length) return native.stopAudioCapture(source);
      await Promise.all(mine.map((each) => native.stopAudioCapture(each)));
    },
  };
}
