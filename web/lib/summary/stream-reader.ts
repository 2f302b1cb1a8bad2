import { ignoreError } from '@/lib/errors/ignore-error';
// The summarise answer: UTF-8 blocks separated by an empty line; a block that starts with
// "data: " carries a JSON object whose `content` is a piece of the summary or the end marker.
export const SUMMARY_END_MARKER = '[DONE]';
const BLOCK_SEPARATOR = '\n\n';
const DATA_PREFIX = 'data: ';

/** A "data: " block that is not a JSON object with a string `content`. */
export class MalformedSummaryBlock extends Error {
  constructor(block: string) {
    super(`malformed summary block: ${block.slice(0, 80)}`);
    this.name = 'MalformedSummaryBlock';
  }
}

/** The `content` of one block; null for a block that is not a data block. */
export function summaryBlockContent(block: string): string | null {
  if (!block.startsWith(DATA_PREFIX)) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(block.slice(DATA_PREFIX.length).trim());
  } catch {
    throw new MalformedSummaryBlock(block);
  }
  const content = (parsed as { content?: unknown } | null)?.content;
  if (typeof content !== 'string') throw new MalformedSummaryBlock(block);
  return content;
}

/** A block that grew past the bound without its closing empty line. */
export class OversizedSummaryBlock extends Error {
  constructor(limit: number) {
    super(`summary block longer than ${limit} characters`);
    this.name = 'OversizedSummaryBlock';
  }
}

/** The longest block kept while it waits for its end; a summary piece is a few words. */
export const MAX_SUMMARY_BLOCK_CHARS = 1 << 20;

/**
 * Cuts decoded text into blocks at each empty line. Only the text just pushed is searched (with
 * the open block's last character, where a separator may begin), and the open block is kept in
 * pieces, so the work grows with the stream, not with the square of a long block. `scanned`
 * counts the characters searched.
 */
export class SummaryBlockSplitter {
  private open: string[] = [];
  private openLength = 0;
  private openEndsInLineFeed = false;
  scanned = 0;

  constructor(private readonly maxBlockChars = MAX_SUMMARY_BLOCK_CHARS) {}

  /** The blocks that `text` completes, in order. Throws when the open block outgrows the bound. */
  push(text: string): string[] {
    const blocks: string[] = [];
    const carry = this.openLength > 0 && this.openEndsInLineFeed ? '\n' : '';
    const searched = carry + text;
    let from = 0;
    // Where the next block starts in `text`; the open pieces come before the first one.
    let start = 0;
    for (;;) {
      const at = searched.indexOf(BLOCK_SEPARATOR, from);
      this.scanned += (at < 0 ? searched.length : at + BLOCK_SEPARATOR.length) - from;
      if (at < 0) break;
      const end = at - carry.length;
      if (this.openLength > 0) {
        const opened = this.open.join('');
        // A separator that began with the open block's last character ends the block before it.
        blocks.push(end >= 0 ? opened + text.slice(0, end) : opened.slice(0, opened.length + end));
        this.open = [];
        this.openLength = 0;
      } else {
        blocks.push(text.slice(start, end));
      }
      from = at + BLOCK_SEPARATOR.length;
      start = from - carry.length;
    }
    const rest = text.slice(start);
    if (rest !== '') {
      this.open.push(rest);
      this.openLength += rest.length;
      this.openEndsInLineFeed = rest.endsWith('\n');
    }
    if (this.openLength > this.maxBlockChars) throw new OversizedSummaryBlock(this.maxBlockChars);
    return blocks;
  }
}

/**
 * Reads the body to its end and hands every data block's `content` (the end marker too) to
 * `onContent`, in order. A character split between two chunks is completed by the next one. A
 * last block that the body ends without closing is incomplete and dropped. Throws on a broken
 * connection, a malformed block or one that outgrows the bound (the body is then cancelled);
 * what was handed on stays handed.
 */
export async function readSummaryStream(
  body: ReadableStream<Uint8Array>,
  onContent: (content: string) => void,
  splitter = new SummaryBlockSplitter(),
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      for (const block of splitter.push(decoder.decode(value, { stream: true }))) {
        const content = summaryBlockContent(block);
        if (content !== null) onContent(content);
      }
    }
  } catch (error) {
    reader.cancel().catch((error) => ignoreError('the read failed with its own error: a broken stream needs no cancel', error));
    throw error;
  } finally {
    reader.releaseLock();
  }
}
