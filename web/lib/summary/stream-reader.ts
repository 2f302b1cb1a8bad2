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

/**
 * Reads the body to its end and hands every data block's `content` (the end marker too) to
 * `onContent`, in order. A character split between two chunks is completed by the next one. A
 * last block that the body ends without closing is incomplete and dropped. Throws on a broken
 * connection or a malformed block (the body is then cancelled); what was handed on stays handed.
 */
export async function readSummaryStream(body: ReadableStream<Uint8Array>, onContent: (content: string) => void): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  let buffer = '';
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      buffer += decoder.decode(value, { stream: true });
      const blocks = buffer.split(BLOCK_SEPARATOR);
      buffer = blocks.pop() ?? '';
      for (const block of blocks) {
        const content = summaryBlockContent(block);
        if (content !== null) onContent(content);
      }
    }
  } catch (error) {
    reader.cancel().catch(() => {});
    throw error;
  } finally {
    reader.releaseLock();
  }
}
