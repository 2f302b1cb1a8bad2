'use client';

import * as Popover from '@radix-ui/react-popover';
import { Command } from 'cmdk';
import { useLayoutEffect, useRef, useState } from 'react';
import { languageDisplayName, languageShortName, useLanguage } from '@/lib/i18n';
import { interactiveMarker } from '@/lib/overlay/markers';
import type { LanguageChoice } from './control-bar-props';
import { POPOVER_EDGE_PX, usePopoverBounds } from './popover-bounds';

export interface LanguagePickerProps {
  direction: 'input' | 'output';
  languages: readonly LanguageChoice[];
  selected?: string;
  onSelect?: (name: string) => void;
  disabled: boolean;
}

/** One direction's language: a combobox showing the current name, and a searchable list. */
export function LanguagePicker({ direction, languages, selected, onSelect, disabled }: LanguagePickerProps) {
  const { language } = useLanguage();
  const [open, setOpen] = useState(false);
  const list = useRef<HTMLDivElement>(null);
  const [anchorRef, bounds] = usePopoverBounds();
  const shown = (name: string) => languageDisplayName(name, language);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        <button ref={anchorRef} type="button" role="combobox" aria-expanded={open} data-lang-picker={direction} disabled={disabled}
          className="inline-flex items-center rounded-md px-1.5 py-1 hover:bg-white/10 disabled:cursor-not-allowed disabled:opacity-50">
          {selected ? <FittingName full={shown(selected)} short={languageShortName(selected)} /> : <span />}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content {...interactiveMarker} data-lang-list={direction} side="top" sideOffset={8} collisionBoundary={bounds} collisionPadding={POPOVER_EDGE_PX}
          // the list takes the keys, for its arrow and Enter navigation
          onOpenAutoFocus={(e) => { e.preventDefault(); list.current?.focus(); }}
          className="z-[60] min-w-[120px] max-w-[280px] rounded-lg border border-white/10 bg-neutral-900 p-1 text-xs text-white shadow-lg">
          <Command ref={list} tabIndex={-1} loop className="outline-none">
            <Command.List className="max-h-[280px] overflow-auto">
              {languages.length === 0 ? (
                <div className="px-2 py-1.5">...</div>
              ) : (
                languages.map((l) => (
                  <Command.Item key={l.name} value={l.name} keywords={[shown(l.name)]}
                    onSelect={() => { onSelect?.(l.name); setOpen(false); }}
                    className="cursor-pointer truncate rounded px-2 py-1.5 data-[selected=true]:bg-white/15">
                    {shown(l.name)}
                  </Command.Item>
                ))
              )}
            </Command.List>
          </Command>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** The full name where it fits the picker, else the short one (the full name stays its title). */
function FittingName({ full, short }: { full: string; short: string }) {
  const box = useRef<HTMLSpanElement>(null);
  const [fits, setFits] = useState(true);
  useLayoutEffect(() => {
    setFits(true);
  }, [full]);
  useLayoutEffect(() => {
    const el = box.current;
    if (fits && el && el.scrollWidth > el.clientWidth) setFits(false);
  }, [fits, full]);
  return (
    <span ref={box} data-lang-name={fits ? 'full' : 'short'} title={fits ? undefined : full} className="max-w-[60px] truncate">
      {fits ? full : short}
    </span>
  );
}
