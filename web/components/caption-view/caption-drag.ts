import type { MouseEvent as ReactMouseEvent } from 'react';
import { inDesktopShell } from '@/lib/host/bridge';
import { currentWindow } from '@/lib/host/window';

// Presses on these keep their own meaning: controls, editable text, and the caption bubbles,
// whose text is selected instead.
const NO_DRAG_SELECTOR = [
  'button', 'input', 'select', 'textarea', 'a', '[role="button"]', '[role="slider"]',
  '[contenteditable]:not([contenteditable="false"])', '[data-no-drag]', '[data-caption-bubble]',
].join(',');

const SCROLLBAR_GRACE_PX = 16;

function onScrollbar(event: ReactMouseEvent, target: Element): boolean {
  for (let el: Element | null = target; el; el = el.parentElement) {
    if (!(el instanceof HTMLElement) || el.scrollHeight <= el.clientHeight) continue;
    const box = el.getBoundingClientRect();
    const bar = el.offsetWidth - el.clientWidth;
    if (event.clientX >= box.right - Math.max(bar, SCROLLBAR_GRACE_PX)) return true;
  }
  return false;
}

/** A primary press on an empty part of the caption panel moves the host window. */
export function startCaptionDrag(event: ReactMouseEvent): void {
  if (event.button !== 0 || !inDesktopShell()) return;
  const target = event.target instanceof Element ? event.target : (event.target as Node | null)?.parentElement ?? null;
  if (!target || target.closest(NO_DRAG_SELECTOR) || onScrollbar(event, target)) return;
  event.preventDefault();
  currentWindow().startDragging().catch((error: unknown) => console.error('[OverlayCaptions] startDragging failed:', error));
}
