'use client';

import { useCallback, useState } from 'react';
import { popoverBoundsOf } from '@/lib/overlay/markers';

/** Where a pop-over of the bar keeps from the edges of what bounds it. */
export const POPOVER_EDGE_PX = 8;

/**
 * What a Radix pop-over anchored at the element given to the returned ref stays inside: its
 * `collisionBoundary`, the fullscreen view's caption pane, or the window (an empty list).
 */
export function usePopoverBounds(): [(anchor: Element | null) => void, Element[]] {
  const [bounds, setBounds] = useState<Element[]>([]);
  const anchorRef = useCallback((anchor: Element | null) => {
    const found = popoverBoundsOf(anchor);
    setBounds((now) => (now[0] === found || (!found && now.length === 0) ? now : found ? [found] : []));
  }, []);
  return [anchorRef, bounds];
}
