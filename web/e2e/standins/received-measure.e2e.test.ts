import { describe, expect, it } from 'vitest';
import { LastSecond } from './received-measure';

function tone(hz: number, amplitude: number, seconds: number, channels = 1, rate = 48000): Int16Array {
  const n = Math.round(seconds * rate);
  const out = new Int16Array(n * channels);
  for (let i = 0; i < n; i++) {
    const v = Math.round(amplitude * 32767 * Math.sin((2 * Math.PI * hz * i) / rate));
    for (let c = 0; c < channels; c++) out[i * channels + c] = c === 0 ? v : 0;
  }
  return out;
}

describe('what a peer of the media-server stand-in heard in the last second', () => {
  it.each<[string, Array<[number, number, number, number?]>, { frequencyHz: number; rms: number }]>([
    ['a 440 Hz tone', [[440, 0.5, 1]], { frequencyHz: 440, rms: 0.354 }],
    ['only the last second: 660 Hz after 440 Hz', [[440, 0.5, 2], [660, 0.2, 1]], { frequencyHz: 660, rms: 0.141 }],
    ['silence', [[440, 0.5, 2], [0, 0, 1]], { frequencyHz: 0, rms: 0 }],
    ['the first channel of stereo frames', [[660, 0.5, 1, 2]], { frequencyHz: 660, rms: 0.354 }],
    ['a tone with holes is still the tone', [[440, 0.5, 0.3], [0, 0, 0.2], [440, 0.5, 0.1], [0, 0, 0.4]], { frequencyHz: 440, rms: 0.224 }],
  ])('%s', (_name, parts, want) => {
    const m = new LastSecond();
    for (const [hz, amplitude, seconds, channels] of parts) {
      // In 10 ms frames, as the WebRTC sink delivers them.
      const all = tone(hz, amplitude, seconds, channels ?? 1);
      const step = 480 * (channels ?? 1);
      for (let i = 0; i < all.length; i += step) m.push(all.subarray(i, i + step), 48000, channels ?? 1);
    }
    const got = m.measure();
    expect(Math.abs(got.frequencyHz - want.frequencyHz)).toBeLessThanOrEqual(2);
    expect(got.rms).toBeCloseTo(want.rms, 2);
  });
});
