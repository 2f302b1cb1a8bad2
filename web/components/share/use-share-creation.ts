'use client';

// Creating the share of the open document: one request at a time, the dialog's information on
// success, the alert on every failure.
import { useCallback, useRef, useState } from 'react';
import type { Translate } from '@/lib/i18n/LanguageProvider';
import { getOrCreateShare, ShareCreateError, type ShareInfo } from '@/lib/share/create-share';
import { shareLink, shareLinkBase } from '@/lib/share/share-link';

export interface ShareCreation {
  busy: boolean;
  /** The open dialog's information, or null. */
  share: ShareInfo | null;
  create(): void;
  close(): void;
}

export function useShareCreation(docNum: string | null, t: Translate): ShareCreation {
  const [busy, setBusy] = useState(false);
  const [share, setShare] = useState<ShareInfo | null>(null);
  // A ref, not the state: two presses within one render must still send one request.
  const running = useRef(false);
  const tRef = useRef(t);
  tRef.current = t;

  const create = useCallback(() => {
    if (!docNum || running.current) return;
    running.current = true;
    setBusy(true);
    void getOrCreateShare(docNum, (code) => shareLink(shareLinkBase(), code))
      .then(setShare, (error: unknown) => {
        if (!(error instanceof ShareCreateError)) console.error('Share creation error:', error);
        window.alert(tRef.current('lcShareLinkCreateError'));
      })
      .finally(() => {
        running.current = false;
        setBusy(false);
      });
  }, [docNum]);

  const close = useCallback(() => setShare(null), []);
  return { busy, share, create, close };
}
