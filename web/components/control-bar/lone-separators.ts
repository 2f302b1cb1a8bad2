'use client';

import { useLayoutEffect, type RefObject } from 'react';
import { SEPARATOR_ATTR } from './BarSwitch';

// A separator stands between two controls. Where the bar's rows wrap, or a group is pushed to the
// far end of its row, a separator can end up with nothing after it; such a one is hidden. Hidden,
// not removed: it keeps its room, so hiding it never moves a control onto another row.

/** How far after a separator the control that it separates may begin. */
const REACH_PX = 12;

function followedOnItsRow(separator: Element, next: Element | undefined): boolean {
  if (!next) return false;
  const s = separator.getBoundingClientRect();
  const n = next.getBoundingClientRect();
  const middle = n.top + n.height / 2;
  return middle >= s.top && middle <= s.bottom && n.left >= s.right - 1 && n.left - s.right <= REACH_PX;
}

export function hideLoneSeparators(bar: HTMLElement): void {
  const items = [...bar.querySelectorAll(`[${SEPARATOR_ATTR}], button, input`)];
  items.forEach((item, i) => {
    if (!item.hasAttribute(SEPARATOR_ATTR)) return;
    const next = items.slice(i + 1).find((c) => !c.hasAttribute(SEPARATOR_ATTR) && c.getBoundingClientRect().width > 0);
    (item as HTMLElement).style.visibility = followedOnItsRow(item, next) ? '' : 'hidden';
  });
}

/** Keeps the bar's separators to those between two controls: after every render and every change of the bar's size. */
export function useLoneSeparatorsHidden(bar: RefObject<HTMLElement | null>): void {
  // after every render on purpose: any input may move a control
  useLayoutEffect(() => {
    if (bar.current) hideLoneSeparators(bar.current);
  });
  useLayoutEffect(() => {
    const el = bar.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => hideLoneSeparators(el));
    observer.observe(el);
    // the interface's font arrives after the first layout and changes every width
    const fonts = typeof document !== 'undefined' ? document.fonts : undefined;
    const refit = () => hideLoneSeparators(el);
    fonts?.addEventListener?.('loadingdone', refit);
    return () => {
      observer.disconnect();
      fonts?.removeEventListener?.('loadingdone', refit);
    };
  }, [bar]);
}
