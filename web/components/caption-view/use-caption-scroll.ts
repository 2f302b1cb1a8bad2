// Following the newest caption, the jump back to it, and the growing window of rendered
// captions when the user scrolls towards the top.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { INITIAL_WINDOW, WINDOW_GROWTH } from './caption-layout';
import { CAPTION_INDEX_ATTR } from './CaptionBubble';

export const AT_BOTTOM_PX = 12;
export const LOAD_OLDER_PX = 160;
const PROGRAMMATIC_HOLD_MS = 80;
const INSTANT_PERIOD_MS = 800;
const ANIMATION_MS = 400;
const ANIMATION_HOLD_MS = 500;

export function easeInOutQuad(p: number): number {
  return p < 0.5 ? 2 * p * p : -1 + (4 - 2 * p) * p;
}

interface Anchor {
  index: number;
  top: number;
}

export interface CaptionScroll {
  windowSize: number;
  showJump: boolean;
  onScroll: () => void;
  /** Wheel or touch: the user's own scroll wins over any automatic one. */
  onUserGesture: () => void;
  jumpToBottom: () => void;
}

export function useCaptionScroll(
  container: RefObject<HTMLElement | null>,
  list: RefObject<HTMLElement | null>,
  count: number,
  version: number,
  panelHeight: number,
): CaptionScroll {
  const [windowSize, setWindowSize] = useState(INITIAL_WINDOW);
  const [showJump, setShowJump] = useState(false);
  const follow = useRef(true);
  const programmatic = useRef(false);
  const anchor = useRef<Anchor | null>(null);
  const jumpFrame = useRef<number | null>(null);
  const animationFrame = useRef<number | null>(null);
  const holdTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [appearedAt] = useState(() => Date.now());

  const cancelAll = useCallback(() => {
    if (jumpFrame.current !== null) cancelAnimationFrame(jumpFrame.current);
    if (animationFrame.current !== null) cancelAnimationFrame(animationFrame.current);
    if (holdTimer.current !== null) clearTimeout(holdTimer.current);
    jumpFrame.current = animationFrame.current = holdTimer.current = null;
  }, []);

  const holdProgrammatic = useCallback((ms: number) => {
    programmatic.current = true;
    if (holdTimer.current !== null) clearTimeout(holdTimer.current);
    holdTimer.current = setTimeout(() => {
      holdTimer.current = null;
      programmatic.current = false;
    }, ms);
  }, []);

  const instantJump = useCallback(() => {
    const el = container.current;
    if (animationFrame.current !== null) cancelAnimationFrame(animationFrame.current);
    animationFrame.current = null;
    follow.current = true;
    setShowJump(false);
    holdProgrammatic(PROGRAMMATIC_HOLD_MS);
    if (el) el.scrollTop = Math.max(0, el.scrollHeight - el.clientHeight);
  }, [container, holdProgrammatic]);

  const scheduleJump = useCallback(() => {
    if (jumpFrame.current !== null) return;
    jumpFrame.current = requestAnimationFrame(() => {
      jumpFrame.current = null;
      instantJump();
    });
  }, [instantJump]);

  // New captions, a new panel height or a content resize: back to the newest while following.
  useEffect(() => {
    if (!follow.current) return;
    setWindowSize(INITIAL_WINDOW);
    scheduleJump();
  }, [count, version, panelHeight, scheduleJump]);

  useEffect(() => {
    const el = list.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      if (follow.current) scheduleJump();
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [list, scheduleJump]);

  useEffect(() => {
    if (count < windowSize && windowSize !== INITIAL_WINDOW) setWindowSize(INITIAL_WINDOW);
  }, [count, windowSize]);

  useEffect(() => cancelAll, [cancelAll]);

  // After the window grew: the anchored caption stays where it was on screen.
  useLayoutEffect(() => {
    const pending = anchor.current;
    const el = container.current;
    if (!pending || !el) return;
    anchor.current = null;
    const caption = list.current?.querySelector<HTMLElement>(`[${CAPTION_INDEX_ATTR}="${pending.index}"]`);
    if (caption) el.scrollTop += caption.offsetTop - pending.top;
  }, [windowSize, container, list]);

  const onScroll = useCallback(() => {
    const el = container.current;
    if (!el || programmatic.current) return;
    const atBottom = el.scrollHeight - el.clientHeight - el.scrollTop <= AT_BOTTOM_PX;
    follow.current = atBottom;
    setShowJump(!atBottom);
    if (atBottom || el.scrollTop > LOAD_OLDER_PX || count <= windowSize || anchor.current) return;
    const first = list.current?.querySelector<HTMLElement>(`[${CAPTION_INDEX_ATTR}]`);
    if (!first) return;
    anchor.current = { index: Number(first.getAttribute(CAPTION_INDEX_ATTR)), top: first.offsetTop };
    setWindowSize(Math.min(count, windowSize + WINDOW_GROWTH));
  }, [container, list, count, windowSize]);

  const onUserGesture = useCallback(() => {
    cancelAll();
    programmatic.current = false;
  }, [cancelAll]);

  const jumpToBottom = useCallback(() => {
    const el = container.current;
    if (!el) return;
    follow.current = true;
    setShowJump(false);
    const bottom = () => Math.max(0, el.scrollHeight - el.clientHeight);
    if (el.scrollTop >= bottom()) return;
    if (Date.now() - appearedAt < INSTANT_PERIOD_MS) {
      instantJump();
      return;
    }
    cancelAll();
    holdProgrammatic(ANIMATION_HOLD_MS);
    const from = el.scrollTop;
    const started = Date.now();
    const step = () => {
      const p = Math.min(1, (Date.now() - started) / ANIMATION_MS);
      el.scrollTop = p < 1 ? from + (bottom() - from) * easeInOutQuad(p) : bottom();
      animationFrame.current = p < 1 ? requestAnimationFrame(step) : null;
    };
    animationFrame.current = requestAnimationFrame(step);
  }, [container, appearedAt, instantJump, cancelAll, holdProgrammatic]);

  return { windowSize, showJump, onScroll, onUserGesture, jumpToBottom };
}
