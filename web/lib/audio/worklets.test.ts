import { describe, expect, it } from 'vitest';
import { makeProcessor, renderBlock, type Processor } from './testing/worklet-scope';

const filled = (length: number, value: number) => new Float32Array(length).fill(value);

/** Renders `blocks` blocks of a processor without inputs and joins its output channel 0. */
function play(processor: Processor, blocks: number): number[] {
  const played: number[] = [];
  for (let b = 0; b < blocks; b++) played.push(...renderBlock(processor, [])[0][0]);
  return played;
}

describe('host-audio-processor', () => {
  const make = () => makeProcessor('host-audio-processor.js', 'host-audio-processor');

  it.each([
    // [what arrives, what is played in that order, then zeros]
    ['seven microphone chunks at once keep the newest six', [1, 2, 3, 4, 5, 6, 7].map((v) => filled(960, v)),
      [2, 3, 4, 5, 6, 7].flatMap((v) => Array(960).fill(v))],
    ['one chunk larger than the bound is kept whole', [filled(8000, 0.25)], Array(8000).fill(0.25)],
    ['two chunks over the bound drop the first', [filled(5000, 0.1), filled(1000, 0.2)], Array(1000).fill(0.2)],
    ['messages without samples are ignored', [new Float32Array(0), null, 'x', { samples: [1, 2] }, filled(3, 0.5)],
      [0.5, 0.5, 0.5]],
  ])('%s', async (_name, arriving, expected) => {
    const p = await make();
    for (const samples of arriving) {
      p.port.deliver(samples instanceof Float32Array ? { samples } : samples);
    }
    const blocks = Math.ceil((expected.length + 256) / 128);
    const played = play(p, blocks);
    expect(played.slice(0, expected.length)).toEqual(expected.map(Math.fround));
    expect(played.slice(expected.length).every((s) => s === 0)).toBe(true);
  });

  // Chunks of 960 samples arrive at the given sample times while the processor renders; each chunk
  // carries its own number, so the output tells when each one was played.
  async function relay(arrivals: number[], seconds: number) {
    const p = await make();
    const played: number[] = [];
    let next = 0;
    for (let t = 0; t < seconds * 48000; t += 128) {
      while (next < arrivals.length && arrivals[next] <= t) p.port.deliver({ samples: filled(960, ++next) });
      played.push(...renderBlock(p, [])[0][0]);
    }
    // How long each chunk waited from its arrival until its first sample was played.
    const waited = arrivals.map((at, i) => played.indexOf(i + 1) - at);
    return { played, waited };
  }
  const steady = (from: number, to: number) => Array.from({ length: (to - from) / 960 }, (_, i) => from + i * 960);

  it.each([
    // [what happens, arrival times, from when on the delay must be small]
    ['a backlog of six chunks left by a late start', [...Array(6).fill(0), ...steady(960, 144000)], 96000],
    ['a burst after a 100 ms stall', [...steady(0, 48000), ...Array(6).fill(52800), ...steady(53760, 192000)], 144000],
    // The page was late: what the burst left queued is gone within two chunk periods, not kept.
    ['a burst after a 100 ms stall, within 100 ms', [...steady(0, 48000), ...Array(6).fill(52800), ...steady(53760, 192000)],
      52800 + 4800],
    ['a burst after a 60 ms stall in the middle of a trim window, within 100 ms',
      [...steady(0, 72000), ...Array(4).fill(74880), ...steady(75840, 192000)], 74880 + 4800],
  ])('%s is worked off: the delay comes back to about one chunk', async (_name, arrivals, from) => {
    const { waited } = await relay(arrivals, arrivals[arrivals.length - 1] / 48000 + 0.1);
    const late = waited.filter((_, i) => arrivals[i] >= from);
    // One chunk, one render block and the 10 ms kept for uneven arrival.
    expect(Math.max(...late)).toBeLessThanOrEqual(960 + 128 + 480);
  });

  it('keeps what uneven arrival needs: chunks two at a time every 40 ms play without a gap', async () => {
    const pairs = steady(0, 144000).map((t, i) => t - (i % 2) * 960);
    const { played } = await relay(pairs, 3);
    expect(played.slice(0, pairs.length * 960).indexOf(0)).toBe(-1);
  });

  it('keeps playing a chunk across blocks and plays zeros once the queue runs dry', async () => {
    const p = await make();
    p.port.deliver({ samples: Float32Array.from({ length: 200 }, (_, i) => i / 1000) });
    const [first, second] = [play(p, 1), play(p, 1)];
    expect(first[127]).toBeCloseTo(0.127, 6);
    expect(second[0]).toBeCloseTo(0.128, 6);
    expect(second.slice(72).every((s) => s === 0)).toBe(true);
  });

  it.each([
    ['silence reports 0', 0, 0],
    ['a steady level reports that level', 0.5, 0.5],
  ])('meter: the first report comes after 19 blocks; %s', async (_name, level, rms) => {
    const p = await make();
    p.port.deliver({ rmsEnabled: true });
    if (level) p.port.deliver({ samples: filled(128 * 40, level) });
    play(p, 18);
    expect(p.port.posted).toEqual([]);
    play(p, 1);
    expect(p.port.posted).toHaveLength(1);
    expect((p.port.posted[0].message as { rms: number }).rms).toBeCloseTo(rms, 6);
  });

  it('meter: off by default, and {rmsEnabled: true} in mid-window restarts the window', async () => {
    const p = await make();
    play(p, 40);
    expect(p.port.posted).toEqual([]);
    p.port.deliver({ rmsEnabled: true });
    play(p, 10);
    p.port.deliver({ rmsEnabled: true });
    play(p, 18);
    expect(p.port.posted).toEqual([]);
    play(p, 1);
    expect(p.port.posted).toHaveLength(1);
    p.port.deliver({ rmsEnabled: false });
    play(p, 40);
    expect(p.port.posted).toHaveLength(1);
  });
});

describe('mic-agc-processor', () => {
  const make = () => makeProcessor<Processor & { currentGain: number }>(
    'audio-worklets/mic-agc-processor.js', 'mic-agc-processor');
  const block = (value: number) => [[filled(128, value)]];

  it('fills its output with zeros when nothing is connected', async () => {
    const p = await make();
    expect(renderBlock(p, [[]])[0][0]).toEqual(filled(128, 0));
    expect(renderBlock(p, [])[0][0]).toEqual(filled(128, 0));
  });

  it('{enabled: false} passes the input through and resets the gain to 1; {enabled: true} levels again', async () => {
    const p = await make();
    p.port.deliver({ seedGainDb: 6 });
    p.port.deliver({ enabled: false });
    expect(p.currentGain).toBe(1);
    const input = Float32Array.from({ length: 128 }, (_, i) => (i % 2 ? 0.99 : -0.3));
    expect(renderBlock(p, [[input]])[0][0]).toEqual(input);
    p.port.deliver({ enabled: true });
    expect(renderBlock(p, [[input]])[0][0][1]).toBeLessThan(0.98);
  });

  it.each([
    ['{seedGainDb: -4} starts the gain at about 0.631', { seedGainDb: -4 }, 0.6309573],
    ['several keys in one message', { maxGainDb: 12, seedGainDb: 3 }, 1.4125375],
    ['a message that is not an object changes nothing', 'seedGainDb', 1],
    ['a message without known keys changes nothing', { gainDb: 6 }, 1],
    ['a key whose value is not a number changes nothing', { seedGainDb: '6' }, 1],
  ])('%s', async (_name, message, gain) => {
    const p = await make();
    p.port.deliver(message);
    expect(p.currentGain).toBeCloseTo(gain, 6);
    // Quiet silence moves nothing: the output is the input times the gain.
    expect(renderBlock(p, block(0.0005))[0][0][0]).toBeCloseTo(0.0005 * gain, 9);
  });

  it.each([NaN, Infinity, -Infinity])('takes a %s sample as 0: it leaves as 0 and the gain adapts as for a 0', async (bad) => {
    const run = async (odd: number) => {
      const p = await make();
      const input = filled(128, 0.05);
      input[3] = odd;
      const first = renderBlock(p, [[input]])[0][0][3];
      for (let b = 0; b < 200; b++) renderBlock(p, block(0.05));
      return { first, gain: p.currentGain };
    };
    const clean = await run(0);
    expect(await run(bad)).toEqual(clean);
  });

  it('lowers its gain for a peak so that no output sample passes 0.98', async () => {
    const p = await make();
    p.port.deliver({ seedGainDb: 6 });
    const loud = Float32Array.from({ length: 128 }, (_, i) => (i === 5 ? 0.9 : 0.1));
    const out = renderBlock(p, [[loud]])[0][0];
    expect(p.currentGain).toBeCloseTo(0.98 / 0.9, 6);
    expect(out[5]).toBeCloseTo(0.95 + 0.05 * Math.tanh(0.6), 6);
    expect(out[0]).toBeCloseTo(Math.fround(0.1) * (0.98 / 0.9), 6);
  });
});

describe('virtual-mic-mixer-processor', () => {
  const make = () => makeProcessor('audio-worklets/virtual-mic-mixer.js', 'virtual-mic-mixer-processor');
  const chunks = (p: Processor) =>
    p.port.posted.filter((m) => (m.message as { samples?: Float32Array }).samples);
  const diags = (p: Processor) => p.port.posted.filter((m) => (m.message as { diag?: boolean }).diag).map((m) => m.message);

  it.each([
    // [case, inputs, mixed value of frames 0 and 127 of every block]
    ['microphone alone', [[filled(128, 0.25)]], [0.25, 0.25]],
    ['0.8 and 0.5 clamp to 1.0', [[filled(128, 0.8)], [filled(128, 0.5)]], [1, 1]],
    ['-0.8 and -0.5 clamp to -1.0', [[filled(128, -0.8)], [filled(128, -0.5)]], [-1, -1]],
    ['two voice channels are averaged', [[filled(128, 0.1)], [filled(128, 0.2), filled(128, 0.4)]], [0.4, 0.4]],
    ['voice without microphone', [[], [filled(128, 0.3)]], [0.3, 0.3]],
    ['a voice channel too short for a frame does not count there',
      [[filled(128, 0.1)], [filled(128, 0.2), filled(64, 0.6)]], [0.1 + 0.4, 0.1 + 0.2]],
  ])('mixes %s into 40 ms chunks; its own output stays silent', async (_name, inputs, [atFirst, atLast]) => {
    const p = await make();
    for (let b = 0; b < 15; b++) expect(renderBlock(p, inputs as Float32Array[][])[0][0]).toEqual(filled(128, 0));
    expect(chunks(p)).toHaveLength(1);
    const [chunk] = chunks(p);
    const samples = (chunk.message as { samples: Float32Array }).samples;
    expect(samples).toHaveLength(1920);
    expect(chunk.transfer).toEqual([samples.buffer]);
    expect(samples[128 * 14]).toBeCloseTo(atFirst, 6);
    expect(samples[1919]).toBeCloseTo(atLast, 6);
  });

  it('starts every chunk fresh, so a transferred chunk is never written again', async () => {
    const p = await make();
    for (let b = 0; b < 30; b++) renderBlock(p, [[filled(128, b < 15 ? 0.1 : 0.2)]]);
    const [first, second] = chunks(p).map((m) => (m.message as { samples: Float32Array }).samples);
    expect(first.every((s) => s === Math.fround(0.1))).toBe(true);
    expect(second.every((s) => s === Math.fround(0.2))).toBe(true);
  });

  it('reports peaks and the voice channel count every 2 s; without voice ttsChannels is 0', async () => {
    const p = await make();
    const mic = Float32Array.from({ length: 128 }, (_, i) => (i === 3 ? -0.7 : 0.2));
    for (let b = 0; b < 749; b++) renderBlock(p, [[mic]]);
    expect(diags(p)).toEqual([]);
    renderBlock(p, [[mic]]);
    expect(diags(p)).toEqual([{ diag: true, micPeak: Math.fround(0.7), ttsPeak: 0, ttsChannels: 0 }]);
    for (let b = 0; b < 750; b++) renderBlock(p, [[filled(128, 0.1)], [filled(128, -0.3), filled(128, -0.3)]]);
    expect(diags(p)[1]).toEqual({ diag: true, micPeak: Math.fround(0.1), ttsPeak: Math.fround(0.3), ttsChannels: 2 });
  });
});
