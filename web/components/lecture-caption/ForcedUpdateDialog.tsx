'use client';

import { useState } from 'react';
import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { useLanguage, type Translate } from '@/lib/i18n';
import { useSession } from '@/lib/session';
import { installUpdateWithStatus, type UpdateStatus } from '@/lib/update/update-status';

function statusLine(status: UpdateStatus, t: Translate): string {
  switch (status.kind) {
    case 'checking':
      return t('lcUpdateChecking');
    case 'downloading':
      return `${t('lcUpdateDownloading')} ${
        status.total ? `${Math.round((status.downloaded / status.total) * 100)}%` : '…'
      }`;
    case 'installing':
      return t('lcUpdateInstalling');
    case 'failed':
      return `${t('lcUpdateFailed')}: ${status.message}`;
  }
}

/** Recording is disabled below the media server's minimum version (desktop shell). */
export function ForcedUpdateDialog() {
  const { t } = useLanguage();
  const { state, actions } = useSession();
  const [status, setStatus] = useState<UpdateStatus | null>(null);
  const running = status !== null && status.kind !== 'failed';
  const update = () => {
    setStatus({ kind: 'checking' });
    installUpdateWithStatus(setStatus)
      // Finished without news (no update found): the buttons are usable again.
      .then(() => setStatus((last) => (last?.kind === 'checking' ? null : last)))
      .catch((error: unknown) => setStatus({ kind: 'failed', message: error instanceof Error ? error.message : String(error) }));
  };
  return (
    <OverlayDialog open={state.isUpdateDialogOpen} onOpenChange={actions.setUpdateDialogOpen} label={t('lcUpdateRequiredTitle')}>
      <h2 className="mb-2 text-base font-semibold">{t('lcUpdateRequiredTitle')}</h2>
      <p className="mb-3 text-sm">{t('lcUpdateRequiredBody')}</p>
      {status && <p className="mb-3 text-xs" data-update-status="">{statusLine(status, t)}</p>}
      <div className="flex justify-end gap-2">
        <button type="button" className="rounded-md px-4 py-1.5 text-sm" onClick={() => actions.setUpdateDialogOpen(false)}>
          {t('lcUpdateLater')}
        </button>
        <button type="button" disabled={running} className="rounded-md bg-primary px-4 py-1.5 text-sm text-primary-foreground" onClick={update}>
          {t('lcUpdateNow')}
        </button>
      </div>
    </OverlayDialog>
  );
}
