import type { Unlisten } from '@/lib/host/bridge';
import { invokeCommand } from '@/lib/host/commands';
import type { PhysicalPosition } from '@/lib/host/geometry';
import { OVERLAY_INTERACTIVE_ATTR } from './markers';
import { OVERLAY_POS_KEY, OVERLAY_SIZE_KEY, readFullscreenFlag, writeJson } from './overlay-storage';
import { onWindowMoved, onWindowResized, onWindowScaleChanged } from './window-notifications';

export const CLICK_THROUGH_POLL_MS = 16;
export const MISSES_BEFORE_CLICK_THROUGH = 2;

export interface WatchedWindow {
  outerPosition(): Promise<PhysicalPosition>;
  scaleFactor(): Promise<number>;
  setIgnoreCursorEvents(value: boolean): Promise<unknown>;
}

declare global {
  interface Window {
    __lc_zoom?: unknown;
  }
}

function pageZoom(): number {
  const z = window.__lc_zoom;
  return typeof z === 'number' && Number.isFinite(z) && z > 0 ? z : 1;
}

/** Whether the page point lies in the bounding box (edges included) of an interactive element. */
function overInteractive(x: number, y: number): boolean {
  for (const element of document.querySelectorAll(`[${OVERLAY_INTERACTIVE_ATTR}]`)) {
    const r = element.getBoundingClientRect();
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return true;
  }
  return false;
}

/**
 * Keeps the stored geometry up to date and lets the mouse through the window wherever it is not
 * over an interactive element. `stop` lets the window take the mouse again.
 */
export function watchOverlayWindow(win: WatchedWindow, isStopped: () => boolean): { stop(): void } {
  let position: PhysicalPosition = { x: 0, y: 0 };
  let scale = 1;
  let ignoring = false;
  let misses = 0;
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const unlistens: Array<Promise<Unlisten>> = [];
  const ended = () => stopped || isStopped();

  const poll = async () => {
    timer = undefined;
    if (ended()) return;
    try {
      const [cx, cy] = await invokeCommand('get_cursor_position');
      const zoom = pageZoom();
      const inside = overInteractive((cx - position.x) / scale / zoom, (cy - position.y) / scale / zoom);
      if (ended()) return;
      if (inside) {
        misses = 0;
        if (ignoring) {
          await win.setIgnoreCursorEvents(false);
          ignoring = false;
        }
      } else {
        misses += 1;
        if (!ignoring && misses >= MISSES_BEFORE_CLICK_THROUGH) {
          await win.setIgnoreCursorEvents(true);
          ignoring = true;
        }
      }
    } catch {
      // a lost poll leaves the cursor state as it is
    }
    if (!ended()) timer = setTimeout(poll, CLICK_THROUGH_POLL_MS);
  };

  void (async () => {
    try {
      [position, scale] = await Promise.all([win.outerPosition(), win.scaleFactor()]);
    } catch {
      // keep the defaults until the first notification
    }
    if (ended()) return;
    unlistens.push(
      onWindowMoved((p) => {
        position = p;
        if (!readFullscreenFlag()) writeJson(OVERLAY_POS_KEY, { x: p.x / scale, y: p.y / scale });
      }),
      onWindowResized((size) => {
        if (!readFullscreenFlag()) writeJson(OVERLAY_SIZE_KEY, { width: size.width / scale, height: size.height / scale });
      }),
      onWindowScaleChanged((factor) => {
        scale = factor;
      }),
    );
    timer = setTimeout(poll, CLICK_THROUGH_POLL_MS);
  })();

  return {
    stop() {
      if (stopped) return;
      stopped = true;
      clearTimeout(timer);
      for (const unlisten of unlistens) void unlisten.then((u) => u()).catch(() => {});
      ignoring = false;
      void win.setIgnoreCursorEvents(false).catch(() => {});
    },
  };
}
