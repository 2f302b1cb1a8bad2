'use client';

import { DialogFocus } from '@/components/ui/dialog-focus';
import { useLanguage } from '@/lib/i18n';

/** The blocking progress box of a driver flow. */
export function BusyBox({ text }: { text: string | null }) {
  const { t } = useLanguage();
  if (text === null) return null;
  return (
    <DialogFocus>
      <div
        data-device-busy=""
        data-overlay-interactive=""
        data-no-drag=""
        className="fixed inset-0 z-[70] flex items-center justify-center bg-black/60 p-4 text-white"
      >
        <div className="flex max-w-sm flex-col items-center gap-3 rounded-xl bg-neutral-900 p-5 text-center">
          <div className="h-8 w-8 animate-spin rounded-full border-2 border-current border-t-transparent" aria-hidden />
          <p className="whitespace-pre-line text-sm">{text}</p>
          <p className="text-xs text-neutral-400">{t('lcPleaseWaitUntilDone')}</p>
        </div>
      </div>
    </DialogFocus>
  );
}
