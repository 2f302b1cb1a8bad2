import { useEffect, useState, type RefObject } from 'react';

/** Room kept below the newest caption, so that the hint pill does not cover it. */
export const HINT_ROOM = 40;

/**
 * The room below the newest caption (`newestHeight` pixels high, or the start hint in its place)
 * in a caption view with `viewHeight` pixels for its content. A low window (the smallest
 * overlay) gives the newest caption its lines first and the hint pill only what is left.
 */
export function hintRoomFor(viewHeight: number, newestHeight: number): number {
  if (!Number.isFinite(viewHeight) || !Number.isFinite(newestHeight)) return HINT_ROOM;
  return Math.max(0, Math.min(HINT_ROOM, Math.floor(viewHeight - newestHeight)));
}

/** `hintRoomFor` the scrolling `view` and the last item of its `list`, following both as they change size. */
export function useHintRoom(view: RefObject<HTMLElement | null>, list: RefObject<HTMLElement | null>): number {
  const [room, setRoom] = useState(HINT_ROOM);
  useEffect(() => {
    const el = view.current;
    const items = list.current;
    if (!el || !items || typeof ResizeObserver === 'undefined') return;
    const update = () => {
      const content = el.clientHeight - parseFloat(getComputedStyle(el).paddingTop || '0');
      const newest = items.lastElementChild?.getBoundingClientRect().height ?? 0;
      setRoom(hintRoomFor(content, newest));
    };
    update();
    const observer = new ResizeObserver(update);
    observer.observe(el);
    // the list changes size with every caption that comes or grows
    observer.observe(items);
    return () => observer.disconnect();
  }, [view, list]);
  return room;
}
