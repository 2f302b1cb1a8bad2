'use client';

import { Button } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { OverlayDialog } from '@/components/ui/overlay-dialog';

export interface QuitConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The user confirmed: the dialog is already closed. */
  onQuit: () => void;
}

/** Asks before the overlay's close button ends the program. */
export function QuitConfirmDialog({ open, onOpenChange, onQuit }: QuitConfirmDialogProps) {
  const { t } = useLanguage();
  return (
    <OverlayDialog open={open} onOpenChange={onOpenChange} label={t('mcExitTitle')}>
      <h2 className="mb-2 text-lg font-semibold">{t('mcExitTitle')}</h2>
      <p className="mb-4 text-sm">{t('mcExitMessage')}</p>
      <div className="flex justify-end gap-2">
        <Button variant="outline" onClick={() => onOpenChange(false)}>
          {t('mcCancel')}
        </Button>
        <Button
          variant="destructive"
          onClick={() => {
            onOpenChange(false);
            onQuit();
          }}
        >
          {t('mcExit')}
        </Button>
      </div>
    </OverlayDialog>
  );
}
