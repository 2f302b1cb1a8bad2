import { describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import type { MicCapture } from '@/lib/mic-capture/capture-ports';
import { createIdleMicSlot, releaseReturnedMic } from './idle-mic-seam';

describe('the idle microphone slot without a pass-through', () => {
  it.each<[MicCapture['backend'], string[]]>([
    ['windows-wasapi', ['stop_audio_capture']],
    ['web-media', []],
  ])('a microphone handed back at Stop (%s) leaves no capture running', async (backend, host) => {
    const fake = installFakeHost();
    try {
      const track = { stop: vi.fn() };
      const cleanup = vi.fn();
      const stream = { getTracks: () => [track] } as unknown as MediaStream;
      const stopMixer = vi.fn(async () => {});
      await createIdleMicSlot((capture) => releaseReturnedMic(capture, stopMixer)).seam.giveBack({ stream, cleanup, backend });
      expect(fake.calls.filter((c) => c.command === 'stop_audio_capture').map((c) => c.args)).toEqual(host.map(() => ({ source: 'mic' })));
      expect(cleanup).toHaveBeenCalledOnce();
      expect(track.stop).toHaveBeenCalledOnce();
      expect(stopMixer).toHaveBeenCalledOnce();
    } finally {
      fake.uninstall();
    }
  });
});
