'use client';

// What the sidebar shows of the account: its documents and minutes, loaded when it appears and
// again on the window events that announce a change.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { DocumentEntry } from '@/lib/api';
import { deleteDocument, fetchCredit, fetchDocumentList } from '@/lib/document-history/document-requests';
import { CREDIT_UPDATE_EVENT } from '@/lib/credits/credit-update-event';
import { DOC_LIST_UPDATE_EVENT } from '@/lib/documents';

export interface SidebarData {
  /** None before the first answer. */
  docList: DocumentEntry[] | null;
  /** The last read of the list failed (the list shown is the one before, or what the refusal held). */
  docListFailed: boolean;
  /** Reads the list again. */
  reloadDocuments(): void;
  minutesLeft: number;
  totalMinutes: number;
  /** Deletes a document; the list loses it only when the service agreed. */
  remove(docNum: number): Promise<boolean>;
}

export function useSidebarData(): SidebarData {
  const [docList, setDocList] = useState<DocumentEntry[] | null>(null);
  const [docListFailed, setDocListFailed] = useState(false);
  const [minutesLeft, setMinutesLeft] = useState(0);
  const [totalMinutes, setTotalMinutes] = useState(0);
  const live = useRef(true);

  const loadDocuments = useCallback(async () => {
    const { entries, failed } = await fetchDocumentList();
    if (!live.current) return;
    if (entries !== null) setDocList(entries);
    setDocListFailed(failed);
  }, []);

  useEffect(() => {
    live.current = true;
    void loadDocuments();
    void fetchCredit().then((credit) => {
      if (!live.current || !credit) return;
      if (credit.minLeft !== undefined) setMinutesLeft(credit.minLeft);
      if (credit.totalCredits !== undefined) setTotalMinutes(credit.totalCredits);
    });
    const reload = () => void loadDocuments();
    const credit = (event: Event) => {
      const minLeft = (event as CustomEvent<{ minLeft?: unknown }>).detail?.minLeft;
      if (typeof minLeft === 'number' && Number.isFinite(minLeft)) setMinutesLeft(minLeft);
    };
    window.addEventListener(DOC_LIST_UPDATE_EVENT, reload);
    window.addEventListener(CREDIT_UPDATE_EVENT, credit);
    return () => {
      live.current = false;
      window.removeEventListener(DOC_LIST_UPDATE_EVENT, reload);
      window.removeEventListener(CREDIT_UPDATE_EVENT, credit);
    };
  }, [loadDocuments]);

  const remove = useCallback(async (docNum: number) => {
    const deleted = await deleteDocument(docNum);
    if (deleted && live.current) setDocList((list) => list?.filter((entry) => String(entry.doc_num) !== String(docNum)) ?? list);
    return deleted;
  }, []);

  const reloadDocuments = useCallback(() => void loadDocuments(), [loadDocuments]);

  return { docList, docListFailed, reloadDocuments, minutesLeft, totalMinutes, remove };
}
