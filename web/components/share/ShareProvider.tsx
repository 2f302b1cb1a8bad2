'use client';

import { useSearchParams } from 'next/navigation';
import { createContext, useContext, useMemo, useState, type ReactNode } from 'react';
import { OverlayDialog } from '@/components/ui/overlay-dialog';
import type { UserProfile } from '@/lib/auth/user-profile';
import { useLanguage } from '@/lib/i18n';
import { ShareDialog } from './ShareDialog';
import { useShareCreation } from './use-share-creation';

/** What the control bar and the page header need to offer sharing. */
export interface ShareEntry {
  /** The open document number, or null. */
  docNum: string | null;
  busy: boolean;
  create(): void;
  /** The notice for a share asked for before any recording. */
  showStartNotice(): void;
}

const ShareContext = createContext<ShareEntry | null>(null);

/** The share entry for users who may broadcast; null for everybody else (no share button). */
export function useShareEntry(): ShareEntry | null {
  return useContext(ShareContext);
}

/** Holds the share creation of the open document and renders its dialog and notice. */
export function ShareProvider({ user, children }: { user: UserProfile | null; children: ReactNode }) {
  const { t } = useLanguage();
  const docNum = useSearchParams().get('doc_num') || null;
  const creation = useShareCreation(docNum, t);
  const [notice, setNotice] = useState(false);
  const allowed = user?.can_broadcast === true;
  const { busy, create } = creation;
  const entry = useMemo<ShareEntry | null>(
    () => (allowed ? { docNum, busy, create, showStartNotice: () => setNotice(true) } : null),
    [allowed, docNum, busy, create],
  );
  return (
    <ShareContext.Provider value={entry}>
      {children}
      <ShareDialog share={creation.share} onClose={creation.close} />
      <OverlayDialog open={notice} onOpenChange={setNotice} label={t('lcStartRecordingFirst')}
        className="w-[300px] rounded-2xl bg-background p-5 text-sm text-foreground shadow-xl">
        <p data-share-start-notice="" className="mb-4">{t('lcStartRecordingFirst')}</p>
        <button type="button" onClick={() => setNotice(false)} className="w-full rounded-md bg-primary py-1.5 font-medium text-primary-foreground">
          {t('lcConfirm')}
        </button>
      </OverlayDialog>
    </ShareContext.Provider>
  );
}
