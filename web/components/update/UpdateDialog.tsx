'use client';

import { useEffect, useState } from 'react';
import { DialogFocus } from '@/components/ui/dialog-focus';
import { useLanguage, type Translate } from '@/lib/i18n';
import { interactiveMarker } from '@/lib/overlay/markers';
import { checkForUpdateOnStart, installPendingUpdate, type PendingUpdate, type UpdateReport } from '@/lib/update/update-flow';
import { startOverlayDrag } from '@/lib/window/overlay-drag';

/** How long after start the prompt asks for an update, so that the page's first work comes first. */
export const START_CHECK_DELAY_MS = 1500;
const ERROR_TEXT_LIMIT = 60;

type DialogStatus = UpdateReport | { kind: 'idle' };

const BUSY_KINDS = new Set<DialogStatus['kind']>(['checking', 'available', 'downloading', 'installing']);

function statusLine(status: DialogStatus, t: Translate): { text: string; error: boolean } | null {
  switch (status.kind) {
    case 'downloading':
      if (status.total) return { text: `${t('apDownloadPct')} ${Math.floor((status.downloaded / status.total) * 100)}%`, error: false };
      return { text: `${t('apDownloadingSize')} (${Math.floor(status.downloaded / 1024 / 1024)}MB)`, error: false };
    case 'installing':
      return { text: t('apInstalling'), error: false };
    case 'error':
      return { text: `${t('apUpdateErrorPrefix')} ${status.message.slice(0, ERROR_TEXT_LIMIT)}`, error: true };
    default:
      return null;
  }
}

/** The start-up prompt: offers a found update once, shortly after the page starts. */
export function UpdateDialog() {
  const { t } = useLanguage();
  const [offer, setOffer] = useState<PendingUpdate | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const [status, setStatus] = useState<DialogStatus>({ kind: 'idle' });

  useEffect(() => {
    let mounted = true;
    const timer = setTimeout(() => {
      void checkForUpdateOnStart().then((found) => {
        if (mounted && found) setOffer(found);
      });
    }, START_CHECK_DELAY_MS);
    return () => {
      mounted = false;
      clearTimeout(timer);
    };
  }, []);

  if (!offer || dismissed) return null;
  const busy = BUSY_KINDS.has(status.kind);
  const line = statusLine(status, t);

  // The first report ("available") arrives before the press's render: the next press is busy.
  const update = () => {
    if (busy) return;
    void installPendingUpdate(offer, setStatus);
  };

  return (
    <div className="fixed inset-0 z-[1000] flex items-center justify-center" data-update-prompt="">
      <div className="absolute inset-0 bg-transparent" data-update-backdrop="" />
      <DialogFocus>
        <div
          {...interactiveMarker}
          role="dialog"
          aria-modal="true"
          aria-label={t('apUpdateAvailableTitle')}
          className="relative w-[320px] rounded-2xl border border-gray-600 bg-[#1a2030] px-5 py-4 shadow-2xl"
          onMouseDown={startOverlayDrag}
        >
          <h2 className="text-sm font-semibold text-white">{t('apUpdateAvailableTitle')}</h2>
          <p className="mt-1 text-[12px] text-gray-300">
            {t('apNewVersionAvailablePrefix')} <span className="text-white">v{offer.version}</span>{' '}
            {t('apNewVersionAvailableSuffix')}
          </p>
          {offer.notes && <p className="mt-1 line-clamp-2 text-[11px] text-gray-400" data-update-notes="">{offer.notes}</p>}
          {line && (
            <p className={`mt-2 text-[11px] ${line.error ? 'text-red-400' : 'text-sky-300'}`} data-update-status="">
              {line.text}
            </p>
          )}
          <div className="mt-3 flex justify-end gap-2">
            <button
              type="button"
              disabled={busy}
              className="rounded-md bg-[#26303C] px-3 py-1 text-[11px] text-white disabled:opacity-50"
              onClick={() => {
                if (!busy) setDismissed(true);
              }}
            >
              {t('apCancel')}
            </button>
            <button
              type="button"
              disabled={busy}
              className="rounded-md bg-[#2166A4] px-3 py-1 text-[11px] text-white hover:bg-[#1c5990] disabled:opacity-50"
              onClick={update}
            >
              {t('apUpdate')}
            </button>
          </div>
        </div>
      </DialogFocus>
    </div>
  );
}
