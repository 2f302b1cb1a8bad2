// A coarse measure of what a peer of the media-server stand-in received in the last second: the
// level and the dominant frequency (from zero crossings), so that a test can tell which microphone
// is heard and whether it is muted.
export interface HeardMeasure {
  /** RMS of the last second, 0 to 1. */
  rms: number;
  /** Dominant frequency in Hz (0 for silence). */
  frequencyHz: number;
}

/** Mono samples of the last second (the first channel of each frame). */
export class LastSecond {
  private samples: number[] = [];
  private rate = 48000;

  push(samples: Int16Array, sampleRate: number, channelCount = 1): void {
    this.rate = sampleRate;
    for (let i = 0; i < samples.length; i += channelCount) this.samples.push(samples[i] / 32768);
    const excess = this.samples.length - sampleRate;
    if (excess > 0) this.samples.splice(0, excess);
  }

  measure(): HeardMeasure {
    const s = this.samples;
    if (s.length === 0) return { rms: 0, frequencyHz: 0 };
    let sum = 0;
    for (const v of s) sum += v * v;
    const rms = Math.sqrt(sum / s.length);
    // Crossings below a floor are noise, not a tone. The frequency counts only the sounding 10 ms
    // blocks: audio that arrives with holes (a busy machine) is still the same tone.
    if (rms < 1e-3) return { rms, frequencyHz: 0 };
    const block = Math.max(1, Math.round(this.rate / 100));
    let crossings = 0;
    let sounding = 0;
    for (let start = 0; start + block <= s.length; start += block) {
      let blockSum = 0;
      for (let i = start; i < start + block; i++) blockSum += s[i] * s[i];
      if (Math.sqrt(blockSum / block) < 1e-3) continue;
      sounding += block;
      for (let i = Math.max(1, start); i < start + block; i++) if ((s[i - 1] < 0) !== (s[i] < 0)) crossings++;
    }
    if (sounding === 0) return { rms, frequencyHz: 0 };
    return { rms, frequencyHz: Math.round((crossings / 2) * (this.rate / sounding)) };
  }
}

const measures = new WeakMap<object, LastSecond>();

/** The last-second measure of `peer`, made at its first use. */
export function lastSecondOf(peer: object): LastSecond {
  let measure = measures.get(peer);
  if (!measure) {
    measure = new LastSecond();
    measures.set(peer, measure);
  }
  return measure;
}
