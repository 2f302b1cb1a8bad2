'use client';

import { useLanguage } from '@/lib/i18n';

/** The empty panel's hint around a pill naming the record button (`word`). */
export function StartHint({ word, className }: { word: string; className: string }) {
  const { t } = useLanguage();
  return (
    <p data-start-hint="" className={`px-4 py-6 text-center text-sm ${className}`}>
      {t('capStartHintPre')}
      <span className="mx-1 inline-flex items-center gap-1 rounded-full bg-neutral-500/20 px-2 py-0.5 text-xs font-semibold">
        <span className="h-2 w-2 rounded-full bg-red-500" />
        {word}
      </span>
      {t('capStartHintPost')}
    </p>
  );
}
