'use client';

import { useEffect, useRef, useState } from 'react';
import { Button, CheckIcon } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { COPY_CHOICES, copyText, type CopyChoice, type CopySource } from '@/components/caption-view/copy-text';

const COPIED_MS = 1000;

/** The Copy popover: one of four texts of the open transcript to the clipboard. */
export function CopyPopover(source: CopySource) {
  const { t } = useLanguage();
  const [open, setOpen] = useState(false);
  const [choice, setChoice] = useState<CopyChoice>('transcription');
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(copyText(choice, source));
    } catch {
      window.alert(t('lcCopyFailed'));
      return;
    }
    setCopied(true);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  return (
    <div className="relative" data-copy-popover="">
      <Button variant="outline" size="sm" aria-expanded={open} onClick={() => setOpen((o) => !o)}>
        {t('mcCopy')}
      </Button>
      {open && (
        <div role="dialog" className="absolute right-0 z-50 mt-2 w-56 rounded-md border bg-white p-3 shadow-lg dark:bg-neutral-900">
          <fieldset className="flex flex-col gap-1.5">
            {COPY_CHOICES.map(({ value, label }) => (
              <label key={value} className="flex items-center gap-2 text-sm">
                <input type="radio" name="copy-choice" value={value} checked={choice === value} onChange={() => setChoice(value)} />
                {label}
              </label>
            ))}
          </fieldset>
          <Button size="sm" className="mt-3 w-full" onClick={() => void copy()} aria-label={t('mcCopyToClipboard')}>
            {copied ? <CheckIcon data-copied="" className="h-4 w-4" /> : t('mcCopyToClipboard')}
          </Button>
        </div>
      )}
    </div>
  );
}
