'use client';

import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { Button } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';

export interface CreditDialogProps {
  open: boolean;
  onClose: () => void;
}

/** Tells the user the credit is used up; closed by its button, a press outside or Escape. */
export function CreditDialog({ open, onClose }: CreditDialogProps) {
  const { t } = useLanguage();
  return (
    <OverlayDialog open={open} onOpenChange={(next) => !next && onClose()} label={t('cwTitle')}>
      <div className="flex max-w-sm flex-col gap-4">
        <h2 className="text-lg font-semibold">{t('cwTitle')}</h2>
        <p className="text-sm">{t('cwBody')}</p>
        <div className="flex justify-end">
          <Button type="button" onClick={onClose}>
            {t('commonOk')}
          </Button>
        </div>
      </div>
    </OverlayDialog>
  );
}
