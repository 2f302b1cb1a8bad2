'use client';

import { useEffect, useRef, useState } from 'react';
import { Button, CheckIcon } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { VIEWER_COPY_CHOICES, type ViewerCopyChoice } from '@/lib/share/viewer-preferences';

const COPIED_MS = 2000;

/** The viewer's Copy popover: the chosen text to the clipboard, then a check mark for a while. */
export function ViewerCopyButton({ textOf }: { textOf: (choice: ViewerCopyChoice) => string }) {
  const { t } = useLanguage();
  const [open, setOpen] = useState(false);
  const [choice, setChoice] = useState<ViewerCopyChoice>('all');
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(textOf(choice));
    } catch {
      window.alert(t('scCopyFailed'));
      return;
    }
    setCopied(true);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };

  return (
    <div className="relative" data-viewer-copy="">
      <Button variant="outline" size="sm" aria-expanded={open} onClick={() => setOpen((o) => !o)}>{t('mcCopy')}</Button>
      {open && (
        <div role="dialog" className="absolute right-0 z-50 mt-2 w-56 rounded-md border bg-white p-3 shadow-lg dark:bg-neutral-900">
          <fieldset className="flex flex-col gap-1.5">
            {VIEWER_COPY_CHOICES.map(({ value, label }) => (
              <label key={value} className="flex items-center gap-2 text-sm">
                <input type="radio" name="viewer-copy-choice" value={value} checked={choice === value} onChange={() => setChoice(value)} />
                {label}
              </label>
            ))}
          </fieldset>
          <Button size="sm" className="mt-3 w-full" disabled={copied} aria-label={t('mcCopyToClipboard')} onClick={() => void copy()}>
            {copied ? <CheckIcon data-copied="" className="h-4 w-4" /> : t('mcCopyToClipboard')}
          </Button>
        </div>
      )}
    </div>
  );
}
