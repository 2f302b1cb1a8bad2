import type { Unlisten } from '@/lib/host/bridge';
import { invokeCommand } from '@/lib/host/commands';
import type { PhysicalPosition } from '@/lib/host/geometry';
import { OVERLAY_INTERACTIVE_ATTR } from './markers';
import { OVERLAY_POS_KEY, OVERLAY_SIZE_KEY, readFullscreenFlag, writeJson } from './overlay-storage';
import { onCursorMoved, onWindowMoved, onWindowResized, onWindowScaleChanged } from './window-notifications';
import { ignoreError } from '@/lib/errors/ignore-error';

export const MISSES_BEFORE_CLICK_THROUGH = 2;
/** A check that missed once, or whose switch was refused, runs again this much later by itself. */
export const RECHECK_MS = 16;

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

function interactiveElements(): Element[] {
  return Array.from(document.querySelectorAll(`[${OVERLAY_INTERACTIVE_ATTR}]`));
}

/** Whether the page point lies in the bounding box (edges included) of an interactive element. */
function overInteractive(x: number, y: number): boolean {
  return interactiveElements().some((element) => {
    const r = element.getBoundingClientRect();
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
  });
}

/**
 * Keeps the stored geometry up to date and lets the mouse through the window wherever it is not
 * over an interactive element. The check runs when the pointer moves (the host reports it) and when
 * the page's layout changes under a resting pointer, never on a timer of its own while nothing
 * changes. `stop` lets the window take the mouse again.
 */
export function watchOverlayWindow(win: WatchedWindow, isStopped: () => boolean): { stop(): void } {
  let position: PhysicalPosition = { x: 0, y: 0 };
  let scale = 1;
  let cursor: PhysicalPosition | null = null;
  let ignoring = false;
  let misses = 0;
  let stopped = false;
  let checking = false;
  let checkAgain = false;
  let recheck: ReturnType<typeof setTimeout> | undefined;
  const unlistens: Array<Promise<Unlisten>> = [];
  const ended = () => stopped || isStopped();

  const switchTo = async (ignore: boolean): Promise<boolean> => {
    try {
      await win.setIgnoreCursorEvents(ignore);
      ignoring = ignore;
      return true;
    } catch {
      return false;
    }
  };

  /** One look at where the pointer is; answers whether a look of its own should follow. */
  const checkOnce = async (): Promise<boolean> => {
    if (!cursor) return false;
    const zoom = pageZoom();
    const inside = overInteractive((cursor.x - position.x) / scale / zoom, (cursor.y - position.y) / scale / zoom);
    if (inside) {
      misses = 0;
      return ignoring && !(await switchTo(false));
    }
    misses += 1;
    if (ignoring) return false;
    if (misses < MISSES_BEFORE_CLICK_THROUGH) return true;
    return !(await switchTo(true));
  };

  const check = async () => {
    if (ended()) return;
    if (checking) {
      checkAgain = true;
      return;
    }
    checking = true;
    clearTimeout(recheck);
    recheck = undefined;
    let lookAgain = false;
    try {
      do {
        checkAgain = false;
        lookAgain = await checkOnce();
      } while (checkAgain && !ended());
    } finally {
      checking = false;
    }
    if (lookAgain && !ended()) recheck = setTimeout(() => void check(), RECHECK_MS);
  };

  // The layout under a resting pointer: interactive elements that come, go or change size.
  const resizes = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => void check());
  const observeInteractive = () => {
    if (!resizes) return;
    resizes.disconnect();
    for (const element of interactiveElements()) resizes.observe(element);
  };
  const mutations =
    typeof MutationObserver === 'undefined'
      ? null
      : new MutationObserver(() => {
          observeInteractive();
          void check();
        });

  void (async () => {
    try {
      [position, scale] = await Promise.all([win.outerPosition(), win.scaleFactor()]);
    } catch (error) {
      ignoreError('the overlay keeps its defaults until the first notification', error);
    }
    if (ended()) return;
    unlistens.push(
      onCursorMoved((p) => {
        cursor = p;
        void check();
      }),
      onWindowMoved((p) => {
        position = p;
        if (!readFullscreenFlag()) writeJson(OVERLAY_POS_KEY, { x: p.x / scale, y: p.y / scale });
        void check();
      }),
      onWindowResized((size) => {
        if (!readFullscreenFlag()) writeJson(OVERLAY_SIZE_KEY, { width: size.width / scale, height: size.height / scale });
        void check();
      }),
      onWindowScaleChanged((factor) => {
        scale = factor;
        void check();
      }),
    );
    mutations?.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: [OVERLAY_INTERACTIVE_ATTR] });
    observeInteractive();
    // Where the pointer rests before it first moves.
    try {
      const [x, y] = await invokeCommand('get_cursor_position');
      if (!cursor) cursor = { x, y };
    } catch (error) {
      ignoreError("the cursor's first move reports its position", error);
    }
    void check();
  })();

  return {
    stop() {
      if (stopped) return;
      stopped = true;
      clearTimeout(recheck);
      mutations?.disconnect();
      resizes?.disconnect();
      for (const unlisten of unlistens) void unlisten.then((u) => u()).catch((error) => ignoreError('the overlay is closing: a listener already gone needs no removal', error));
      ignoring = false;
      void win.setIgnoreCursorEvents(false).catch((error) => ignoreError('the overlay is closing: a window already gone takes no cursor setting', error));
    },
  };
}
