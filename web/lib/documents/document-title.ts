import type { DocumentEntry } from '@/lib/api';

export interface DocumentTitle {
  title: string;
  /** "YYYY/MM/DD hh:mm" in local time, or none. */
  startTime: string | undefined;
}

const two = (n: number) => String(n).padStart(2, '0');

export function formatStartTime(timestamp: unknown): string | undefined {
  if (typeof timestamp !== 'string' && typeof timestamp !== 'number') return undefined;
  const at = new Date(timestamp);
  if (Number.isNaN(at.getTime())) return undefined;
  return `${at.getFullYear()}/${two(at.getMonth() + 1)}/${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** The open document's title and start time from the document list; no entry gives an empty title. */
export function titleFromDocumentList(entries: readonly DocumentEntry[], docNum: string | undefined): DocumentTitle {
  const entry = docNum === undefined ? undefined : entries.find((e) => String(e.doc_num) === docNum);
  if (!entry) return { title: '', startTime: undefined };
  return { title: typeof entry.doc_name === 'string' ? entry.doc_name : '', startTime: formatStartTime(entry.timestamp) };
}
