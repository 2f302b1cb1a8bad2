// The control bar's history holds the list as it was read when the document opened. A title
// saved since (typed, or generated while recording) goes into its row at once, so that after a
// Stop the row reads what the bar reads, without asking the service for the list again.
import { useEffect } from 'react';
import type { DocumentEntry } from '@/lib/api';
import { DOC_LIST_UPDATE_EVENT, type DocListUpdateDetail } from '@/lib/documents';

export function withSavedTitle(entries: DocumentEntry[], saved: DocListUpdateDetail): DocumentEntry[] {
  const at = entries.findIndex((entry) => String(entry.doc_num) === String(saved.docNum));
  if (at < 0 || entries[at].doc_name === saved.title) return entries;
  return entries.map((entry, i) => (i === at ? { ...entry, doc_name: saved.title } : entry));
}

/** Puts every saved title into `setList`'s list while mounted. */
export function useSavedTitles(setList: (update: (entries: DocumentEntry[]) => DocumentEntry[]) => void): void {
  useEffect(() => {
    const saved = (event: Event) => {
      const detail = (event as CustomEvent<Partial<DocListUpdateDetail> | null>).detail;
      const title = detail?.title;
      const docNum = detail?.docNum;
      if (typeof title !== 'string' || docNum === undefined) return;
      setList((entries) => withSavedTitle(entries, { docNum: String(docNum), title }));
    };
    window.addEventListener(DOC_LIST_UPDATE_EVENT, saved);
    return () => window.removeEventListener(DOC_LIST_UPDATE_EVENT, saved);
  }, [setList]);
}
