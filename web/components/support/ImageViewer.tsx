'use client';

import { useEffect } from 'react';
import { DialogFocus } from '@/components/ui/dialog-focus';
import { useLanguage } from '@/lib/i18n';

/** The picture over a dark layer; a click beside it, Close or Escape closes it. */
export function ImageViewer({ src, onClose }: { src: string; onClose: () => void }) {
  const { t } = useLanguage();
  useEffect(() => {
    // Before the page's Escape stack, so that only the viewer closes.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopImmediatePropagation();
      onClose();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onClose]);
  return (
    <DialogFocus>
      <div data-support-image-viewer="" data-no-drag="" data-overlay-interactive="" role="dialog" aria-modal="true"
        className="fixed inset-0 z-[100] flex items-center justify-center bg-black/85" onClick={onClose}>
        <img src={src} alt="" className="max-h-[90%] max-w-[90%] object-contain" onClick={(e) => e.stopPropagation()} />
        <button type="button" aria-label={t('ovSupportImageClose')} onClick={onClose}
          className="absolute right-4 top-4 rounded-full bg-white/10 px-3 py-1 text-white hover:bg-white/20">
          ✕
        </button>
      </div>
    </DialogFocus>
  );
}
