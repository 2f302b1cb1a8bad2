'use client';

import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { useLanguage } from '@/lib/i18n';
import { useSession } from '@/lib/session';

/** A failed start's title and message with one OK button (desktop shell). */
export function StartErrorDialog() {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  const dialog = state.errorDialog;
  return (
    <OverlayDialog open={dialog !== null} onOpenChange={(open) => !open && actions.closeErrorDialog()} label={dialog?.title ?? ''}>
      <h2 className="mb-2 text-base font-semibold">{dialog?.title}</h2>
      <p className="mb-4 whitespace-pre-line text-sm">{dialog?.message}</p>
      <div className="flex justify-end">
        <button type="button" className="rounded-md bg-primary px-4 py-1.5 text-sm text-primary-foreground" onClick={actions.closeErrorDialog}>
          {t('lcConfirm')}
        </button>
      </div>
    </OverlayDialog>
  );
}
