'use client';

import { cn } from '@/components/ui';
import type { SupportCategory, SupportStatus } from '@/lib/api/types';
import type { TextKey, Translate } from '@/lib/i18n';
import { useLanguage } from '@/lib/i18n';
import { SUPPORT_CATEGORIES } from '@/lib/support/support-api';

export const CATEGORY_LABEL: Record<SupportCategory, TextKey> = {
  usage: 'ovSupportCatUsage', bug: 'ovSupportCatBug', account: 'ovSupportCatAccount',
  billing: 'ovSupportCatBilling', feature: 'ovSupportCatFeature', etc: 'ovSupportCatEtc',
};
const STATUS_LABEL: Record<SupportStatus, [TextKey, string]> = {
  open: ['ovSupportStatusOpen', 'bg-amber-500/20 text-amber-700 dark:text-amber-300'],
  answered: ['ovSupportStatusAnswered', 'bg-sky-500/20 text-sky-700 dark:text-sky-300'],
  closed: ['ovSupportStatusClosed', 'bg-foreground/10 text-muted-foreground'],
};

/** The creation time in the UI language's format (`locale`); the text as it came when it is no date. */
export function localTime(text: string, locale: string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : date.toLocaleString(locale);
}

export function Badges({ category, status }: { category: SupportCategory; status: SupportStatus }) {
  const { t } = useLanguage();
  const [label, colour] = STATUS_LABEL[status];
  return (
    <span className="flex items-center gap-1 text-[11px]">
      <span data-support-category={category} className="rounded bg-foreground/10 px-1.5 py-0.5">{t(CATEGORY_LABEL[category])}</span>
      <span data-support-status={status} className={cn('rounded px-1.5 py-0.5', colour)}>{t(label)}</span>
    </span>
  );
}

export function CategoryChips({ value, onChange, t }: { value: SupportCategory; onChange: (c: SupportCategory) => void; t: Translate }) {
  return (
    <fieldset>
      <legend className="mb-1 text-xs text-muted-foreground">{t('ovSupportFieldCategory')}</legend>
      <div className="flex flex-wrap gap-1">
        {SUPPORT_CATEGORIES.map((c) => (
          <button key={c} type="button" data-support-chip={c} aria-pressed={c === value} onClick={() => onChange(c)}
            className={cn('rounded-full px-2.5 py-1 text-xs', c === value ? 'bg-primary text-primary-foreground' : 'bg-foreground/10 text-foreground/80 hover:bg-foreground/15')}>
            {t(CATEGORY_LABEL[c])}
          </button>
        ))}
      </div>
    </fieldset>
  );
}

export const fieldClass = 'w-full rounded-md border border-border bg-foreground/5 px-2 py-1.5 text-sm text-foreground outline-none focus:border-sky-400';
export const buttonClass = 'rounded-md px-3 py-1.5 text-sm disabled:opacity-40';

export const MAX_TITLE = 200;
export const MAX_BODY = 20000;

export function BackButton({ onClick }: { onClick: () => void }) {
  const { t } = useLanguage();
  return (
    <button type="button" data-support-back="" onClick={onClick} className="self-start text-xs text-muted-foreground hover:text-foreground">
      ← {t('ovSupportBack')}
    </button>
  );
}

