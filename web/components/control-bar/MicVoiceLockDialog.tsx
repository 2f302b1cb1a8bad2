'use client';

import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { useLanguage } from '@/lib/i18n';

/** Why the microphone voice stays off in Meeting Record Mode. */
export function MicVoiceLockDialog({ open, onClose }: { open: boolean; onClose: () => void }) {
  const { t } = useLanguage();
  return (
    <OverlayDialog open={open} onOpenChange={(next) => !next && onClose()} label={t('lcMicTtsLockedTitle')}
      className="w-[360px] rounded-2xl bg-neutral-900 p-5 text-sm text-white shadow-xl">
      <h2 className="mb-2 font-semibold">{t('lcMicTtsLockedTitle')}</h2>
      <p className="mb-4 text-neutral-300">{t('lcMicTtsLockedBody')}</p>
      <button type="button" onClick={onClose} className="w-full rounded-md bg-primary py-1.5 font-medium text-primary-foreground">
        {t('lcConfirm')}
      </button>
    </OverlayDialog>
  );
}
