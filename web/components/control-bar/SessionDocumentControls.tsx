'use client';

import { useRouter, useSearchParams } from 'next/navigation';
import { useMemo, useRef } from 'react';
import { createDocumentActions } from '@/lib/document-history/document-actions';
import type { DocumentAreaState } from '@/lib/document-history/document-area-slot';
import { useLanguage } from '@/lib/i18n';
import { useSession, useSessionStore } from '@/lib/session';
import { toast } from '@/lib/toast/toast-store';
import { DocumentControls } from './DocumentControls';

/** The document area on the session: the account's title and list in, the session's document actions out. */
export function SessionDocumentControls({ area }: { area: DocumentAreaState }) {
  const router = useRouter();
  const docNum = useSearchParams().get('doc_num');
  const store = useSessionStore();
  const { state, actions } = useSession();
  const { t } = useLanguage();
  const latest = useRef({ area, docNum, actions, t });
  latest.current = { area, docNum, actions, t };

  const documents = useMemo(
    () =>
      createDocumentActions({
        openDocNum: () => latest.current.docNum,
        isRecording: () => store.get().isAudioRecording,
        navigate: (url) => router.push(url),
        releaseSession: async () => {
          if (store.get().phase !== 'idle') await latest.current.actions.stopRealtimeSession(true);
        },
        list: () => latest.current.area.docList,
        setList: (entries) => latest.current.area.setDocList(entries),
        deleteFailed: () => toast({ variant: 'destructive', title: latest.current.t('hsDeleteDocumentFailed') }),
      }),
    [router, store],
  );

  return (
    <DocumentControls
      transcriptionTitle={area.title}
      onTitleChange={area.setTitle}
      docList={area.docList}
      onSelectDoc={documents.select}
      onDeleteDoc={(n) => void documents.remove(n)}
      onStartNewFlow={() => void documents.startNewFlow()}
      isAudioRecording={state.isAudioRecording}
    />
  );
}
