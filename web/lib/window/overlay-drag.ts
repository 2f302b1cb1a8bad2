import type { MouseEvent as ReactMouseEvent } from 'react';
import { inDesktopShell } from '@/lib/host/bridge';
import type { HostWindow } from '@/lib/host/window';
import { ignoreError } from '@/lib/errors/ignore-error';

// Presses on these (or inside them) keep their own meaning and never move the window.
const NO_DRAG_SELECTOR = [
  'button', 'input', 'select', 'textarea', 'a',
  '[role="button"]', '[role="combobox"]', '[role="listbox"]',
  '[contenteditable]', '[data-no-drag]',
].join(',');

let windowHandle: HostWindow | null = null;
let windowHandleLoad: Promise<HostWindow> | null = null;

function loadWindowHandle(): Promise<HostWindow> {
  windowHandleLoad ??= import('@/lib/host/window').then((m) => (windowHandle = m.currentWindow()));
  windowHandleLoad.catch(() => { windowHandleLoad = null; });
  return windowHandleLoad;
}

// Fetched up front so that the first drag starts while the button is still down.
if (inDesktopShell()) void loadWindowHandle().catch((error) => ignoreError('loaded ahead only to save time: the first drag loads it again and reports a failure', error));

function pressTarget(event: MouseEvent | ReactMouseEvent): Element | null {
  const target = event.target as Node | null;
  if (!target) return null;
  return target.nodeType === Node.ELEMENT_NODE ? (target as Element) : target.parentElement;
}

/** Mouse-down handler that moves the window when an empty part of a panel is dragged. */
export function startOverlayDrag(event: MouseEvent | ReactMouseEvent): void {
  if (event.button !== 0 || !inDesktopShell()) return;
  const target = pressTarget(event);
  if (!target || target.closest(NO_DRAG_SELECTOR)) return;

  const focused = document.activeElement;
  if (focused instanceof HTMLElement) focused.blur();
  event.preventDefault();

  const fail = (error: unknown) => console.error('[overlayDrag] startDragging failed:', error);
  if (windowHandle) {
    windowHandle.startDragging().catch(fail);
  } else {
    loadWindowHandle().then((w) => w.startDragging()).catch(fail);
  }
}
