// The document list as the REST service answers it ({data: [entry]}), read as outside input: an
// answer of another shape is no list at all, an entry without a number is dropped, and one
// answer gives at most a bounded number of entries (the views show them a page at a time; an
// account with more than that keeps them on the service, and the open one is always taken).
import type { DocumentEntry } from '@/lib/api';

export const MAX_LISTED_DOCUMENTS = 5000;
/** Entries the documents sidebar draws at first and adds on each "more". */
export const DOCUMENT_PAGE = 100;

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

function entryOf(raw: unknown): DocumentEntry | null {
  if (!isObject(raw)) return null;
  const num = raw.doc_num;
  const numbered = (typeof num === 'number' && Number.isFinite(num)) || (typeof num === 'string' && num !== '');
  if (!numbered) return null;
  return {
    ...raw,
    doc_num: num as number,
    doc_name: typeof raw.doc_name === 'string' ? raw.doc_name : '',
    timestamp: typeof raw.timestamp === 'string' ? raw.timestamp : '',
  };
}

/**
 * The entries of a list answer, in its order: the first `MAX_LISTED_DOCUMENTS`, and the open
 * document's after them when it lies further on. null when the answer holds no list.
 */
export function documentListOf(answer: unknown, openDocNum?: string | null): DocumentEntry[] | null {
  const data = isObject(answer) ? answer.data : undefined;
  if (!Array.isArray(data)) return null;
  const entries: DocumentEntry[] = [];
  let i = 0;
  for (; i < data.length && entries.length < MAX_LISTED_DOCUMENTS; i++) {
    const entry = entryOf(data[i]);
    if (entry) entries.push(entry);
  }
  if (openDocNum && !entries.some((e) => String(e.doc_num) === openDocNum)) {
    for (; i < data.length; i++) {
      const raw: unknown = data[i];
      if (!isObject(raw) || String(raw.doc_num) !== openDocNum) continue;
      const entry = entryOf(raw);
      if (entry) entries.push(entry);
      break;
    }
  }
  return entries;
}
