'use client';

import { useLayoutEffect, useState, type RefObject } from 'react';

// The bar's compaction levels: 0 (one arrangement), 1 (document area on a row of its own),
// 2 (the main group too). A level is left again only when the bar has grown well beyond the
// width at which it was entered, so that a width near a threshold does not flicker.

export type CompactionLevel = 0 | 1 | 2;

export interface Compaction {
  level: CompactionLevel;
  /** The bar's visible width when each level was entered. */
  enteredAt: readonly number[];
}

export const OVERFLOW_TOLERANCE_PX = 2;
export const WIDEN_HYSTERESIS_PX = 64;
export const initialCompaction: Compaction = { level: 0, enteredAt: [0, 0, 0] };

export function nextCompaction(state: Compaction, contentWidth: number, visibleWidth: number): Compaction {
  const overflow = contentWidth - visibleWidth;
  if (overflow > OVERFLOW_TOLERANCE_PX && state.level < 2) {
    const level = (state.level + 1) as CompactionLevel;
    const enteredAt = [...state.enteredAt];
    enteredAt[level] = visibleWidth;
    return { level, enteredAt };
  }
  if (overflow <= OVERFLOW_TOLERANCE_PX && state.level > 0 && visibleWidth > state.enteredAt[state.level] + WIDEN_HYSTERESIS_PX) {
    return { ...state, level: (state.level - 1) as CompactionLevel };
  }
  return state;
}

/**
 * The level of the bar: measured after every render and on every change of its own size, so
 * that the bar fits whatever holds it (the window, or the fullscreen view's caption pane).
 */
export function useCompactionLevel(ref: RefObject<HTMLElement | null>): CompactionLevel {
  const [state, setState] = useState(initialCompaction);

  // eslint-disable-next-line react-hooks/exhaustive-deps -- measures after every render on purpose; it sets state only on a change of level
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const next = nextCompaction(state, el.scrollWidth, el.clientWidth);
    if (next !== state) setState(next);
  });

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setState((s) => nextCompaction(s, el.scrollWidth, el.clientWidth)));
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);

  return state.level;
}
