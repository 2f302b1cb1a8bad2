// The reference vectors of level control, shared with the host's native suite: the page's
// "mic-agc-processor" must give the gains, output levels and final state the reference gives
// for the page host (128-frame blocks at 48 kHz, its own least gain unless a message sets one).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { makeProcessor, renderBlock, type Processor } from './testing/worklet-scope';

interface Segment {
  kind: 'silence' | 'tone' | 'noise' | 'repeat';
  samples?: number;
  rms?: number;
  hz?: number;
  seed?: number;
  times?: number;
  segments?: Segment[];
}

interface HostExpectation {
  messages?: unknown[];
  checkpoints: { block: number; gain: number; out_rms: number }[];
  final: { noise_floor: number; speech_level: number; speech_blocks: number; gain: number; converged: boolean };
}

interface Case {
  name: string;
  segments: Segment[];
  spikes?: [number, number][];
  page: HostExpectation;
}

const fixture = resolve(__dirname, '../../../host/tests/fixtures/level_control_vectors.json');
const { cases } = JSON.parse(readFileSync(fixture, 'utf8')) as { cases: Case[] };

// The fixture's signal rules: tones from the segment's start, noise from a 32-bit LCG, 32-bit
// float samples, then the spikes.
function append(segments: Segment[], out: number[]): void {
  for (const seg of segments) {
    const n = seg.samples ?? 0;
    if (seg.kind === 'silence') {
      for (let i = 0; i < n; i++) out.push(0);
    } else if (seg.kind === 'tone') {
      const a = seg.rms! * Math.SQRT2;
      for (let i = 0; i < n; i++) out.push(a * Math.sin((2 * Math.PI * seg.hz! * i) / 48000));
    } else if (seg.kind === 'noise') {
      const amplitude = seg.rms! * Math.sqrt(3);
      let state = seg.seed! >>> 0;
      for (let i = 0; i < n; i++) {
        state = (state * 1664525 + 1013904223) % 4294967296;
        out.push(amplitude * (state / 2147483648 - 1));
      }
    } else if (seg.kind === 'repeat') {
      const inner: number[] = [];
      append(seg.segments!, inner);
      for (let t = 0; t < seg.times!; t++) out.push(...inner);
    } else {
      throw new Error(`unknown segment kind ${String(seg.kind)}`);
    }
  }
}

function signal(c: Case): Float32Array {
  const samples: number[] = [];
  append(c.segments, samples);
  const x = Float32Array.from(samples);
  for (const [index, value] of c.spikes ?? []) x[index] = value;
  return x;
}

type AgcProcessor = Processor & {
  noiseFloor: number;
  speechLevel: number;
  speechBlocks: number;
  currentGain: number;
  converged: boolean;
};

// Both run in double precision; only the output passes through 32-bit samples.
const close = (got: number, want: number, what: string, relative = 1e-9) =>
  expect(Math.abs(got - want), `${what}: ${got}, reference ${want}`).toBeLessThanOrEqual(Math.abs(want) * relative + 1e-12);

describe('level-control reference vectors in the page', () => {
  it.each(cases.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    const agc = await makeProcessor<AgcProcessor>('audio-worklets/mic-agc-processor.js', 'mic-agc-processor');
    for (const message of c.page.messages ?? []) agc.port.deliver(message);
    const x = signal(c);
    expect(x.length % 128).toBe(0);
    const checkpoints = new Map(c.page.checkpoints.map((p) => [p.block, p]));
    for (let b = 0; b < x.length / 128; b++) {
      const out = renderBlock(agc, [[x.subarray(b * 128, (b + 1) * 128)]])[0][0];
      const want = checkpoints.get(b);
      if (!want) continue;
      checkpoints.delete(b);
      close(agc.currentGain, want.gain, `block ${b} gain`);
      close(Math.sqrt(out.reduce((sum, s) => sum + s * s, 0) / 128), want.out_rms, `block ${b} output RMS`, 1e-6);
    }
    expect([...checkpoints.keys()], 'checkpoints past the signal').toEqual([]);
    const { final } = c.page;
    close(agc.noiseFloor, final.noise_floor, 'noise floor');
    close(agc.speechLevel, final.speech_level, 'speech level');
    close(agc.currentGain, final.gain, 'gain');
    expect(agc.speechBlocks).toBe(final.speech_blocks);
    expect(agc.converged).toBe(final.converged);
  });
});
