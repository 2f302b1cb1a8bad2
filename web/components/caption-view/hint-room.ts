import { useEffect, useState, type RefObject } from 'react';

/** Room kept below the newest caption, so that the hint pill does not cover it. */
export const HINT_ROOM = 40;

/**
 * The room below the newest caption in a caption view `viewHeight` pixels high. A low window
 * (the smallest overlay under a control bar of four rows) gives the newest caption its lines
 * first and the hint pill only what is left; from twice the room on, the pill has all of it.
 */
export function hintRoomFor(viewHeight: number): number {
  if (!Number.isFinite(viewHeight)) return HINT_ROOM;
  return Math.max(0, Math.min(HINT_ROOM, Math.round(viewHeight) - HINT_ROOM));
}

/** `hintRoomFor` of the element's current height, following its resizes. */
export function useHintRoom(view: RefObject<HTMLElement | null>): number {
  const [room, setRoom] = useState(HINT_ROOM);
  useEffect(() => {
    const el = view.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const update = () => setRoom(hintRoomFor(el.clientHeight));
    update();
    const observer = new ResizeObserver(update);
    observer.observe(el);
    return () => observer.disconnect();
  }, [view]);
  return room;
}
