import { describe, expect, it } from 'vitest';
import { MalformedSummaryBlock, MAX_SUMMARY_BLOCK_CHARS, OversizedSummaryBlock, readSummaryStream, SummaryBlockSplitter } from './stream-reader';

const encode = (text: string) => new TextEncoder().encode(text);
const block = (content: string) => `data: ${JSON.stringify({ content })}\n\n`;

/** A body of the given byte chunks; `fail` errors the stream after them. */
function body(chunks: Uint8Array[], fail?: Error): ReadableStream<Uint8Array> {
  let i = 0;
  return new ReadableStream({
    pull(controller) {
      if (i < chunks.length) controller.enqueue(chunks[i++]);
      else if (fail) controller.error(fail);
      else controller.close();
    },
  });
}

/** The whole text cut into chunks at the given byte offsets. */
function cutAt(text: string, offsets: number[]): Uint8Array[] {
  const bytes = encode(text);
  const cuts = [0, ...offsets, bytes.length];
  return cuts.slice(1).map((end, i) => bytes.subarray(cuts[i], end));
}

async function read(stream: ReadableStream<Uint8Array>): Promise<{ contents: string[]; error?: unknown }> {
  const contents: string[] = [];
  try {
    await readSummaryStream(stream, (c) => contents.push(c));
    return { contents };
  } catch (error) {
    return { contents, error };
  }
}

describe('the summary stream reader', () => {
  const korean = block('회의 요약') + block('🎉 끝') + block('[DONE]');
  const koreanBytes = encode(korean);
  // Every offset inside a multi-byte character of the text.
  const insideCharacters = [...koreanBytes.keys()].filter((i) => i > 0 && (koreanBytes[i] & 0xc0) === 0x80);

  it.each(insideCharacters.map((offset) => [offset]))('a character cut at byte %i comes out whole', async (offset) => {
    expect(await read(body(cutAt(korean, [offset]))).then((r) => r.contents)).toEqual(['회의 요약', '🎉 끝', '[DONE]']);
  });

  it('a text cut into single bytes comes out whole', async () => {
    const bytes = [...koreanBytes].map((b) => new Uint8Array([b]));
    expect((await read(body(bytes))).contents).toEqual(['회의 요약', '🎉 끝', '[DONE]']);
  });

  it.each<[string, string, number[], string[]]>([
    ['blocks are handled in order', block('- a') + block('\n- b') + block('[DONE]'), [], ['- a', '\n- b', '[DONE]']],
    ['a block split between chunks is handled once it is whole', block('first') + block('second'), [3, 12, 30], ['first', 'second']],
    ['the separator split between chunks', block('x') + block('y'), [Buffer.byteLength(block('x')) - 1], ['x', 'y']],
    ['blocks without "data: " are ignored', ': keep-alive\n\nevent: x\n\n' + block('a') + 'data:' + '{"content":"b"}\n\n', [], ['a']],
    // A block is everything up to the empty line: its second line is not a block of its own.
    ['a block of several lines that does not start with "data: " is ignored whole', 'event: x\ndata: {"content":"no"}\n\n' + block('a'), [], ['a']],
    ['the same, cut inside it', 'event: x\ndata: {"content":"no"}\n\n' + block('a'), [9, 10, 20], ['a']],
    ['white space around the JSON is trimmed', 'data:   {"content":"a"}  \n\n', [], ['a']],
    ['an empty stream hands on nothing', '', [], []],
    ['a last block that the body does not close is dropped', block('a') + 'data: {"content":"b"}', [], ['a']],
  ])('%s', async (_name, text, cuts, contents) => {
    expect(await read(body(cutAt(text, cuts)))).toEqual({ contents });
  });

  it.each<[string, string]>([
    ['not JSON', 'data: {"content": "a\n\n'],
    ['no content', 'data: {"text":"a"}\n\n'],
    ['content that is not text', 'data: {"content":7}\n\n'],
    ['JSON null', 'data: null\n\n'],
  ])('a malformed block (%s) stops the reading; what came before stays handed on', async (_name, bad) => {
    const r = await read(body(cutAt(block('before') + bad + block('after'), [])));
    expect(r.contents).toEqual(['before']);
    expect(r.error).toBeInstanceOf(MalformedSummaryBlock);
  });

  it('a broken connection stops the reading with its error', async () => {
    const broken = new TypeError('network error');
    const r = await read(body(cutAt(block('a') + 'data: {"con', [Buffer.byteLength(block('a'))]), broken));
    expect(r).toEqual({ contents: ['a'], error: broken });
  });

  it('a block that outgrows the bound stops the reading; what came before stays handed on', async () => {
    const long = 'data: ' + 'x'.repeat(MAX_SUMMARY_BLOCK_CHARS);
    const chunks = [block('before'), ...Array.from({ length: Math.ceil(long.length / 65536) }, (_, i) => long.slice(i * 65536, (i + 1) * 65536))];
    const r = await read(body(chunks.map(encode)));
    expect(r.contents).toEqual(['before']);
    expect(r.error).toBeInstanceOf(OversizedSummaryBlock);
  });
});

describe('the summary block splitter', () => {
  // A small reproducible generator, so that a failing cut can be replayed.
  function random(seed: number) {
    return () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
  }
  const pieces = ['a', 'data: ', '\n', '\n\n', 'é', '{"content":"z"}'];

  it('cuts any text, however it arrives, where splitting the whole text at empty lines would', () => {
    const next = random(7);
    for (let round = 0; round < 300; round++) {
      const text = Array.from({ length: 1 + Math.floor(next() * 40) }, () => pieces[Math.floor(next() * pieces.length)]).join('');
      const splitter = new SummaryBlockSplitter();
      const blocks: string[] = [];
      for (let i = 0; i < text.length;) {
        const n = 1 + Math.floor(next() * 5);
        blocks.push(...splitter.push(text.slice(i, i + n)));
        i += n;
      }
      expect(blocks, JSON.stringify(text)).toEqual(text.split('\n\n').slice(0, -1));
    }
  });

  it.each<[string, string, number]>([
    ['one long block', 'data: ' + 'x'.repeat(400_000) + '\n\n', 64],
    ['many blocks', block('y'.repeat(50)).repeat(8_000), 7],
  ])('looks at each character about once: %s in small chunks', (_name, text, size) => {
    const splitter = new SummaryBlockSplitter();
    let pushes = 0;
    for (let i = 0; i < text.length; i += size, pushes++) splitter.push(text.slice(i, i + size));
    // One character of the open block is looked at again when a chunk arrives.
    expect(splitter.scanned).toBeLessThanOrEqual(text.length + pushes);
    expect(splitter.scanned).toBeGreaterThanOrEqual(text.length);
  });

  it('keeps an open block up to the bound, and refuses one character more', () => {
    const splitter = new SummaryBlockSplitter(10);
    expect(splitter.push('data: 1234')).toEqual([]);
    expect(() => splitter.push('5')).toThrow(OversizedSummaryBlock);
    expect(new SummaryBlockSplitter(10).push('data: 12345678\n\ndata: 1234')).toEqual(['data: 12345678']);
  });
});
