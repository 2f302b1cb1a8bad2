import { useEffect, useRef, useState } from 'react';
import type { DocumentEntry } from '@/lib/api';
import { codeOfLanguage } from '@/lib/interpretation/languages';
import type { SessionStore } from '@/lib/session/session-store';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { createDocumentLoader } from './document-loader';

/** Loads the open document into the model whenever its number changes, at mount, and on a retry. */
export function useDocumentLoader(options: {
  model: TranscriptModel | undefined;
  store: SessionStore;
  docNum: string | null;
  onDocumentList(entries: DocumentEntry[]): void;
}): void {
  const { model, store, docNum } = options;
  const onList = useRef(options.onDocumentList);
  onList.current = options.onDocumentList;
  const [loader] = useState(() =>
    model
      ? createDocumentLoader({ model, store, languageCode: codeOfLanguage, onDocumentList: (e) => onList.current(e) })
      : null,
  );
  const [retries, setRetries] = useState(store.get().documentLoadRetries);
  useEffect(() => store.subscribe(() => setRetries(store.get().documentLoadRetries)), [store]);
  useEffect(() => {
    void loader?.open(docNum);
  }, [loader, docNum, retries]);
}
