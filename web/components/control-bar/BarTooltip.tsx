'use client';

import * as Tooltip from '@radix-ui/react-tooltip';
import type { ReactNode } from 'react';

/** Tooltips of the bar: shown after the pointer rests 300 ms; moving on within 200 ms shows the next at once. */
export function BarTooltipProvider({ children }: { children: ReactNode }) {
  return (
    <Tooltip.Provider delayDuration={300} skipDelayDuration={200}>
      {children}
    </Tooltip.Provider>
  );
}

/** A tooltip above the control; the wrapper lets a disabled control show it too. */
export function BarTooltip({ text, children }: { text: string; children: ReactNode }) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>
        <span className="inline-flex">{children}</span>
      </Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content side="top" sideOffset={6}
          className="z-[60] max-w-[280px] rounded-md bg-neutral-900 px-2 py-1 text-center text-xs text-white shadow">
          {text}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
  );
}
