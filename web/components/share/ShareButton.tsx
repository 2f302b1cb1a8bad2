'use client';

import { Button } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { useShareEntry } from './ShareProvider';

/** The page header's Share button: only with an open document, for users who may broadcast. */
export function ShareButton() {
  const { t } = useLanguage();
  const share = useShareEntry();
  if (!share?.docNum) return null;
  return (
    <Button variant="outline" size="sm" data-share="" disabled={share.busy} onClick={share.create}>
      {share.busy ? t('mcCreating') : t('mcShare')}
    </Button>
  );
}
