// The browser caption list's following of the newest caption: it follows while the reader is
// near the bottom, and every change then glides (or, while typing, jumps) to the bottom.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { easeInOutQuad } from './use-caption-scroll';

const CHANGE_ANIMATION_MS = 800;
const JUMP_BUTTON_ANIMATION_MS = 500;
const FIRST_LIST_JUMP_MS = 100;
/** Scroll events this soon after our own scroll are its echo, not the reader's. */
const PROGRAMMATIC_ECHO_MS = 50;
const BOTTOM_DRIFT_PX = 5;

/** Following while the distance to the bottom stays under this many pixels. */
export function followThreshold(fontSize: number): number {
  return Math.max(100, fontSize * 6.67);
}

export interface ListFollow {
  showJump: boolean;
  onScroll(): void;
  jumpToBottom(): void;
}

export function useListFollow(
  container: RefObject<HTMLElement | null>,
  changes: { fontSize: number; version: number; length: number; typing: boolean },
): ListFollow {
  const { fontSize, version, length, typing } = changes;
  const following = useRef(true);
  const [showJump, setShowJump] = useState(false);
  const lastOwnScroll = useRef(Number.NEGATIVE_INFINITY);
  const frame = useRef<number | null>(null);
  const sawList = useRef(false);

  const bottom = (el: HTMLElement) => Math.max(0, el.scrollHeight - el.clientHeight);
  const scrollTo = (el: HTMLElement, top: number) => {
    lastOwnScroll.current = Date.now();
    el.scrollTop = top;
  };
  const cancel = () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
  };

  const jump = useCallback(() => {
    const el = container.current;
    if (!el) return;
    cancel();
    scrollTo(el, bottom(el));
  }, [container]);

  const animate = useCallback((durationMs: number) => {
    const el = container.current;
    if (!el) return;
    cancel();
    const from = el.scrollTop;
    const target = bottom(el);
    const started = Date.now();
    const step = () => {
      const p = Math.min(1, (Date.now() - started) / durationMs);
      scrollTo(el, from + (target - from) * easeInOutQuad(p));
      if (p < 1) {
        frame.current = requestAnimationFrame(step);
        return;
      }
      frame.current = null;
      if (Math.abs(bottom(el) - target) > BOTTOM_DRIFT_PX) scrollTo(el, bottom(el));
    };
    frame.current = requestAnimationFrame(step);
  }, [container]);

  useEffect(() => {
    if (length === 0) return;
    if (!sawList.current) {
      sawList.current = true;
      const timer = setTimeout(jump, FIRST_LIST_JUMP_MS);
      return () => clearTimeout(timer);
    }
    if (following.current && !typing) animate(CHANGE_ANIMATION_MS);
  }, [version, length]); // eslint-disable-line react-hooks/exhaustive-deps -- a change of the lists, not of the typing flag

  // Every render while typing is a typing tick.
  useLayoutEffect(() => {
    if (typing && following.current) jump();
  });

  useEffect(() => cancel, []);

  const onScroll = useCallback(() => {
    const el = container.current;
    if (!el || Date.now() - lastOwnScroll.current < PROGRAMMATIC_ECHO_MS) return;
    following.current = el.scrollHeight - el.clientHeight - el.scrollTop < followThreshold(fontSize);
    setShowJump(!following.current);
  }, [container, fontSize]);

  const jumpToBottom = useCallback(() => {
    following.current = true;
    setShowJump(false);
    animate(JUMP_BUTTON_ANIMATION_MS);
  }, [animate]);

  return { showJump, onScroll, jumpToBottom };
}
