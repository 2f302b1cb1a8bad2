import { describe, expect, it } from 'vitest';
import type { NativeCaptureLike } from '@/lib/mic-capture/capture-ports';
import type { EngineContext } from './engine-context';
import { nativeFor } from './run-native';
import { initialRunState, type RunState } from './run-state';

/** A run record and a host that logs its capture calls; `live` is the run that is live now. */
function hostFor(live: number) {
  let record: RunState = { ...initialRunState(), runNumber: live, liveRun: live };
  const log: string[] = [];
  const native: NativeCaptureLike = {
    createNativeCaptureStream: async () => ({ stream: {} as MediaStream, cleanup: () => {} }),
    startAudioCapture: async (mode) => void log.push(`start ${mode}`),
    stopAudioCapture: async (source) => void log.push(`stop ${source ?? 'all'}`),
  };
  const ctx = {
    deps: { native }, state: () => record, commit: (next: RunState) => void (record = next),
  } as unknown as EngineContext;
  return { ctx, log, goLive: (run: number) => void (record = { ...record, runNumber: run, liveRun: run }) };
}

describe('a run stops only the host captures no later run has started', () => {
  it.each<[string, Array<'mic' | 'loopback'>, string[]]>([
    ['nothing started since: every capture at once', [], ['stop all']],
    ['a later loopback capture stays', ['loopback'], ['stop mic']],
    ['later captures of both stay', ['mic', 'loopback'], []],
  ])('%s', async (_name, laterCaptures, stops) => {
    const { ctx, log, goLive } = hostFor(1);
    await nativeFor(ctx, 1).startAudioCapture('mic', null, 'mic');
    await nativeFor(ctx, 1).startAudioCapture('loopback', null, 'loopback');
    goLive(2);
    for (const source of laterCaptures) await nativeFor(ctx, 2).startAudioCapture(source, null, source);
    log.length = 0;
    await nativeFor(ctx, 1).stopAudioCapture(null);
    expect(log).toEqual(stops);
  });
});
