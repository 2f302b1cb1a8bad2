'use client';

import { useCallback, useEffect, useRef, useState, type RefObject, type UIEvent } from 'react';

export interface WindowedRows {
  /** For the scrolling element, whose height is the visible part of the list. */
  ref: RefObject<HTMLDivElement | null>;
  onScroll: (event: UIEvent<HTMLElement>) => void;
  /** The rows to draw: indexes first … end − 1. */
  first: number;
  end: number;
  /** Where the first drawn row sits, and the height of the whole list, in pixels. */
  offset: number;
  total: number;
}

/**
 * A long list of rows of one fixed height draws only the rows in sight and a few around them,
 * so that opening and scrolling cost the same for five thousand rows as for fifty. The few
 * around them let keyboard focus step on to a row just out of sight, which scrolls it in.
 */
export function useWindowedRows(count: number, rowHeight: number, options: { overscan?: number; viewportBeforeMeasure: number }): WindowedRows {
  const overscan = options.overscan ?? 6;
  const ref = useRef<HTMLDivElement | null>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(0);

  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => setViewport(element.clientHeight);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const onScroll = useCallback((event: UIEvent<HTMLElement>) => setScrollTop(event.currentTarget.scrollTop), []);

  const seen = viewport > 0 ? viewport : options.viewportBeforeMeasure;
  const top = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const first = Math.min(count, Math.max(0, top - overscan));
  const end = Math.min(count, top + Math.ceil(seen / rowHeight) + 1 + overscan);
  return { ref, onScroll, first, end, offset: first * rowHeight, total: count * rowHeight };
}
