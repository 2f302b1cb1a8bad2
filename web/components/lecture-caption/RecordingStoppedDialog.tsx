'use client';

import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { Button } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { useSession, useSessionStore } from '@/lib/session';

/** The server ended the recording because it went on elsewhere; closed by OK, a press outside or Escape. */
export function RecordingStoppedDialog() {
  const { t } = useLanguage();
  const store = useSessionStore();
  const open = useSession().state.isRecordingStoppedOpen;
  const close = () => store.set({ isRecordingStoppedOpen: false });
  return (
    <OverlayDialog open={open} onOpenChange={(next) => !next && close()} label={t('rtTitle')}>
      <div data-recording-stopped-dialog="" className="flex max-w-sm flex-col gap-4">
        <h2 className="text-lg font-semibold">{t('rtTitle')}</h2>
        <p className="text-sm">{t('rtBody')}</p>
        <div className="flex justify-end">
          <Button type="button" onClick={close}>
            {t('commonOk')}
          </Button>
        </div>
      </div>
    </OverlayDialog>
  );
}
