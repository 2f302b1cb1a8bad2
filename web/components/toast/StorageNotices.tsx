'use client';

import { useEffect, useRef } from 'react';
import { inDesktopShell } from '@/lib/config/shell';
import { useLanguage, type TextKey } from '@/lib/i18n';
import { listenToStorageNotices, watchProfileFolder } from '@/lib/storage-notices';
import { toast, useToast } from '@/lib/toast/toast-store';

/**
 * Tells the user, in a toast, what the desktop shell cannot keep. A second notice while the
 * first is still up joins it, so that the one-toast rule does not swallow it.
 */
export function StorageNotices() {
  const { t } = useLanguage();
  const { toasts } = useToast();
  const shown = useRef<{ id: string; notices: TextKey[]; update: ReturnType<typeof toast>['update'] } | null>(null);
  const openIds = useRef(new Set<string>());
  openIds.current = new Set(toasts.filter((x) => x.open).map((x) => x.id));
  const tRef = useRef(t);
  tRef.current = t;

  useEffect(() => {
    if (!inDesktopShell()) return;
    const stopWatch = watchProfileFolder();
    const stopListening = listenToStorageNotices((notice) => {
      const text = tRef.current;
      const current = shown.current;
      if (current && openIds.current.has(current.id)) {
        current.notices.push(notice);
        current.update({ description: current.notices.slice(1).map((n) => text(n)).join('\n') });
        return;
      }
      const raised = toast({ variant: 'destructive', title: text(notice) });
      shown.current = { id: raised.id, notices: [notice], update: raised.update };
      openIds.current.add(raised.id);
    });
    return () => {
      stopWatch();
      stopListening();
    };
  }, []);
  return null;
}
