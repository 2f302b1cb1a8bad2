'use client';

import { useEffect, useRef, useState } from 'react';
import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { CheckIcon, CopyIcon } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { noDragMarker } from '@/lib/overlay/markers';
import type { ShareInfo } from '@/lib/share/create-share';
import { shareQrDataUrl } from '@/lib/share/share-qr';

const COPIED_MS = 2000;

/** A check mark for a while after each successful copy; clipboard failures are not reported. */
function useCopied(text: string): [boolean, () => void] {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);
  const copy = () => {
    navigator.clipboard.writeText(text).then(() => {
      setCopied(true);
      if (timer.current !== null) clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
    }, () => {});
  };
  return [copied, copy];
}

/** The QR code of the link, or null until it is drawn (and when it cannot be). */
function useQrCode(link: string): string | null {
  const [drawn, setDrawn] = useState<{ link: string; image: string } | null>(null);
  useEffect(() => {
    // The dialog is mounted before there is a share; an empty link has no code to draw.
    if (link === '') return;
    let live = true;
    shareQrDataUrl(link).then(
      (image) => live && setDrawn({ link, image }),
      (error: unknown) => {
        console.error('Error generating QR code:', error);
        if (live) setDrawn(null);
      },
    );
    return () => {
      live = false;
    };
  }, [link]);
  return drawn?.link === link ? drawn.image : null;
}

const LinkIcon = () => (
  <svg aria-hidden="true" width="20" height="20" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2">
    <path d="M10 13a5 5 0 0 0 7.54.54l3-3a5 5 0 0 0-7.07-7.07l-1.72 1.71" />
    <path d="M14 11a5 5 0 0 0-7.54-.54l-3 3a5 5 0 0 0 7.07 7.07l1.71-1.71" />
  </svg>
);

/** The share's link, code, password and QR code, with copy buttons. */
export function ShareDialog({ share, onClose }: { share: ShareInfo | null; onClose: () => void }) {
  const { t } = useLanguage();
  const url = share?.url ?? '';
  const [linkCopied, copyLink] = useCopied(url);
  const [mainCopied, copyMain] = useCopied(url);
  const qr = useQrCode(url);
  return (
    <OverlayDialog open={share !== null} onOpenChange={(open) => !open && onClose()} label={t('shmCreated')}
      className="max-h-[90vh] max-w-[95vw] overflow-auto rounded-2xl bg-background p-6 text-foreground shadow-xl">
      <div data-share-dialog="" className="flex flex-col gap-4">
        <div className="flex items-center gap-2">
          <LinkIcon />
          <h2 className="flex-1 text-lg font-semibold">{t('shmCreated')}</h2>
          <button type="button" {...noDragMarker} aria-label={t('lcClose')} data-share-dialog-close="" onClick={onClose} className="rounded p-1 hover:bg-neutral-100 dark:hover:bg-neutral-800">✕</button>
        </div>
        <div className="flex items-center gap-2">
          <input
            readOnly
            {...noDragMarker}
            data-share-link=""
            value={url}
            // The link's width, unless the window is narrower: then the field scrolls and the
            // copy button stays beside it.
            style={{ width: Math.max(400, 8 * url.length + 48) }}
            className="min-w-0 rounded-md border bg-neutral-50 px-3 py-2 font-mono text-sm dark:bg-neutral-900"
          />
          <button type="button" {...noDragMarker} data-share-copy-link="" title={t('shmCopyLink')} aria-label={t('shmCopyLink')} onClick={copyLink}
            className="rounded-md border px-2 py-2 text-sm">
            {linkCopied ? <CheckIcon className="h-4 w-4" data-copied="" /> : <CopyIcon className="h-4 w-4" />}
          </button>
        </div>
        <div className="grid grid-cols-2 gap-3">
          <div className="rounded-lg border p-3">
            <div className="text-xs text-neutral-500">{t('shmShareCode')}</div>
            <div data-share-dialog-code="" className="font-mono text-lg font-semibold">{share?.shareCode}</div>
          </div>
          <div className="rounded-lg border p-3">
            <div className="text-xs text-neutral-500">{t('shmAccessPassword')}</div>
            <div data-share-dialog-password="" className="font-mono text-lg font-semibold text-primary">{share?.password}</div>
          </div>
        </div>
        {qr && (
          <div data-share-qr-block="" className="flex flex-col items-center gap-2">
            <div className="text-sm font-medium">{t('shmScanToAccess')}</div>
            <img data-share-qr="" src={qr} width={200} height={200} alt={t('shmScanToAccess')} />
            <p className="text-center text-xs text-neutral-500">{t('shmScanHint')}</p>
          </div>
        )}
        <button type="button" {...noDragMarker} data-share-copy-main="" onClick={copyMain}
          className="flex items-center justify-center gap-2 rounded-md bg-primary py-2 font-medium text-primary-foreground">
          {mainCopied ? (<><CheckIcon className="h-4 w-4" />{t('shmCopied')}</>) : t('shmCopyShareLink')}
        </button>
      </div>
    </OverlayDialog>
  );
}
