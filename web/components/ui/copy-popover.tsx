'use client';

import * as Popover from '@radix-ui/react-popover';
import { useEffect, useId, useState } from 'react';
import { useEscapeStack } from '@/lib/hooks/use-escape-stack';
import { useLanguage, type TextKey } from '@/lib/i18n';
import { Button } from './button';
import { CheckIcon } from './icons';

export interface CopyPopoverProps<C extends string> {
  choices: ReadonlyArray<{ value: C; label: string }>;
  initialChoice: C;
  textOf: (choice: C) => string;
  /** The alert when the clipboard refuses. */
  failedText: TextKey;
  /** How long the check mark stands in for the button's text. */
  copiedMs: number;
  /** The button takes no press while it shows the check mark. */
  lockedWhileCopied?: boolean;
  /** The root's marker attribute. */
  marker: `data-${string}`;
}

/** A Copy button whose popover copies the chosen text to the clipboard, then shows a check mark for a while. */
export function CopyPopover<C extends string>(props: CopyPopoverProps<C>) {
  const { choices, textOf, failedText, copiedMs, lockedWhileCopied = false, marker } = props;
  const { t } = useLanguage();
  const group = useId();
  const [open, setOpen] = useState(false);
  const [choice, setChoice] = useState<C>(props.initialChoice);
  // Counts the copies, so that another copy starts the check mark's time anew; 0 shows none.
  const [copies, setCopies] = useState(0);
  useEffect(() => {
    if (copies === 0) return;
    const timer = setTimeout(() => setCopies(0), copiedMs);
    return () => clearTimeout(timer);
  }, [copies, copiedMs]);
  // Escape goes through the page's stack, so that it closes this popover and not a dialog beneath.
  useEscapeStack(open, () => setOpen(false));

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(textOf(choice));
    } catch {
      window.alert(t(failedText));
      return;
    }
    setCopies((n) => n + 1);
  };
  const copied = copies > 0;

  return (
    <div {...{ [marker]: '' }}>
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger asChild>
          <Button variant="outline" size="sm">{t('mcCopy')}</Button>
        </Popover.Trigger>
        <Popover.Content side="bottom" align="end" sideOffset={8} onEscapeKeyDown={(e) => e.preventDefault()}
          className="z-50 w-56 rounded-md border bg-white p-3 shadow-lg dark:bg-neutral-900">
          <fieldset className="flex flex-col gap-1.5">
            {choices.map(({ value, label }) => (
              <label key={value} className="flex items-center gap-2 text-sm">
                <input type="radio" name={group} value={value} checked={choice === value} onChange={() => setChoice(value)} />
                {label}
              </label>
            ))}
          </fieldset>
          <Button size="sm" className="mt-3 w-full" disabled={lockedWhileCopied && copied} aria-label={t('mcCopyToClipboard')}
            onClick={() => void copy()}>
            {copied ? <CheckIcon data-copied="" className="h-4 w-4" /> : t('mcCopyToClipboard')}
          </Button>
        </Popover.Content>
      </Popover.Root>
    </div>
  );
}
