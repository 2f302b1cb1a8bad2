import { expect } from 'vitest';

// A small stand-in for the audio rendering thread's global scope, so that the worklet modules
// of web/public can be loaded in Vitest and their processors driven block by block.

export interface PostedMessage {
  message: unknown;
  transfer: Transferable[] | undefined;
}

export class WorkletPort {
  readonly posted: PostedMessage[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;

  postMessage(message: unknown, transfer?: Transferable[]): void {
    this.posted.push({ message, transfer });
  }

  /** A message from the page's side of the port. */
  deliver(data: unknown): void {
    this.onmessage?.({ data });
  }
}

export interface Processor {
  port: WorkletPort;
  process(inputs: Float32Array[][], outputs: Float32Array[][], parameters: Record<string, Float32Array>): boolean;
}

type ProcessorClass = new () => Processor;

const registered = new Map<string, ProcessorClass>();

const scope = globalThis as unknown as Record<string, unknown>;
scope.sampleRate = 48000;
scope.AudioWorkletProcessor = class {
  port = new WorkletPort();
};
scope.registerProcessor = (name: string, processor: ProcessorClass) => {
  registered.set(name, processor);
};

/** Loads the worklet module at `modulePath` (under web/public) and makes its processor `name`. */
export async function makeProcessor<T extends Processor = Processor>(modulePath: string, name: string): Promise<T> {
  await import(/* @vite-ignore */ `../../../public/${modulePath}`);
  const processor = registered.get(name);
  if (!processor) throw new Error(`${modulePath} registered no processor "${name}"`);
  return new processor() as T;
}

/** Runs one render block; `inputs` holds each input's channels, the outputs are made here. */
export function renderBlock(
  processor: Processor,
  inputs: Float32Array[][],
  outputChannels: number[] = [1],
  frames = 128,
): Float32Array[][] {
  const outputs = outputChannels.map((n) => Array.from({ length: n }, () => new Float32Array(frames).fill(NaN)));
  expect(processor.process(inputs, outputs, {})).toBe(true);
  return outputs;
}
