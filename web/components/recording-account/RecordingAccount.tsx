'use client';

// What a recording owes the REST service, mounted inside the session provider: the engine's
// credit, document and glossary hooks (in the provider's account slot), the charge of every started minute, the open document's
// title and, given the transcript model, its stored transcript, and the credit dialog.
import { useSearchParams } from 'next/navigation';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import type { DocumentEntry } from '@/lib/api';
import { CreditDialog } from '@/components/credit-dialog/CreditDialog';
import { useCredits } from '@/lib/credits';
import { usePublishDocumentArea } from '@/lib/document-history/document-area-slot';
import { useSavedTitles } from '@/lib/document-history/saved-titles';
import { useDocumentLoader } from '@/lib/document-reopening/use-document-loader';
import { useDocumentTitle, type DocumentTitleState, type TranscriptText } from '@/lib/documents';
import { useAccountSlot, useSession, useSessionStore } from '@/lib/session';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { accountSeams } from './account-seams';

export interface RecordingAccountProps {
  /** The transcript model's original texts and change counter, for the generated title. */
  transcriptionArray?: readonly TranscriptText[];
  interpretationVersion?: number;
  /** The model an opened document is loaded into. */
  model?: TranscriptModel;
  /** What shows the open document's title (the browser layout's page header). */
  children?: (title: DocumentTitleState) => ReactNode;
}

const NO_TRANSCRIPT: readonly TranscriptText[] = [];

export function RecordingAccount({ transcriptionArray = NO_TRANSCRIPT, interpretationVersion = 0, model, children }: RecordingAccountProps) {
  const { state, actions } = useSession();
  const store = useSessionStore();
  const docNum = useSearchParams().get('doc_num') ?? undefined;
  const credits = useCredits({
    elapsedSeconds: state.elapsedSeconds,
    recording: state.isAudioRecording,
    docNum,
    stopRecording: () => actions.stopRealtimeSession(false),
  });
  const docTitle = useDocumentTitle({ docNum, transcriptionArray, interpretationVersion, outputLang: state.settings.outputLang });
  // The control bar's history shows the list as it was when this document opened, with the titles saved since.
  const [docList, setDocList] = useState<DocumentEntry[]>([]);
  useSavedTitles(setDocList);
  const { applyDocumentList } = docTitle;
  const onDocumentList = useCallback((entries: DocumentEntry[]) => {
    applyDocumentList(entries);
    setDocList(entries);
  }, [applyDocumentList]);
  useDocumentLoader({ model, store, docNum: docNum ?? null, onDocumentList });
  usePublishDocumentArea({ title: docTitle.title, setTitle: docTitle.setTitle, docList, setDocList });

  const title = useRef(docTitle.title);
  title.current = docTitle.title;
  const slot = useAccountSlot();
  useEffect(
    () =>
      slot?.fill(
        accountSeams({
          credits: credits.state,
          title: () => title.current,
          alert: (message) => window.alert(message),
        }),
      ),
    [slot, credits.state],
  );

  return (
    <>
      {children?.(docTitle)}
      <CreditDialog open={credits.showCreditWarning} onClose={credits.closeCreditDialog} />
    </>
  );
}
