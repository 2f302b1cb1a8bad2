import { invokeCommand } from '@/lib/host/commands';
import type { Monitor } from '@/lib/host/geometry';
import {
  readCaptionHeight,
  readStoredPosition,
  readStoredSize,
  type StoredPosition,
  type StoredSize,
} from './overlay-storage';

export const MIN_WIDTH = 400;
export const MIN_HEIGHT = 270;
const DEFAULT_WIDTH = 1000;
const DEFAULT_CAPTION_HEIGHT = 320;
// Room for the control bar under the caption panel.
const CONTROL_BAR_ALLOWANCE = 150;
const BOTTOM_MARGIN = 80;
const MONITOR_HEIGHT_MARGIN = 40;

export interface PhysicalRect { x: number; y: number; width: number; height: number }

export interface StoredGeometry {
  position: StoredPosition | null;
  size: StoredSize | null;
  captionHeight: number | null;
}

/** The window's rectangle on `monitor`, in the monitor's physical pixels. */
export function overlayRect(monitor: Monitor, fullscreen: boolean, stored: StoredGeometry): PhysicalRect {
  const s = monitor.scaleFactor;
  const mx = monitor.position.x / s;
  const my = monitor.position.y / s;
  const mw = monitor.size.width / s;
  const mh = monitor.size.height / s;

  let x: number, y: number, width: number, height: number;
  if (fullscreen) {
    [x, y, width, height] = [mx, my, mw, mh];
  } else {
    const tallest = Math.round(mh - MONITOR_HEIGHT_MARGIN);
    if (stored.size) {
      width = Math.max(MIN_WIDTH, Math.min(Math.round(mw), stored.size.width));
      height = Math.max(MIN_HEIGHT, Math.min(tallest, stored.size.height));
    } else {
      width = DEFAULT_WIDTH;
      height = Math.max(MIN_HEIGHT, Math.min(tallest, (stored.captionHeight ?? DEFAULT_CAPTION_HEIGHT) + CONTROL_BAR_ALLOWANCE));
    }
    const p = stored.position;
    if (p && mx - width + 100 <= p.x && p.x <= mx + mw - 100 && my - 50 <= p.y && p.y <= my + mh - 100) {
      [x, y] = [p.x, p.y];
    } else {
      x = mx + (mw - width) / 2;
      y = my + mh - height - BOTTOM_MARGIN;
    }
  }
  width = Math.min(width, Math.round(mw));
  height = Math.min(height, Math.round(mh));
  x = Math.min(Math.max(x, mx), mx + mw - width);
  y = Math.min(Math.max(y, my), my + mh - height);
  return { x: Math.round(x * s), y: Math.round(y * s), width: Math.round(width * s), height: Math.round(height * s) };
}

export interface PlaceableWindow {
  currentMonitor(): Promise<Monitor | null>;
}

/** Places the window on its current monitor, from the stored geometry; nothing without a monitor. */
export async function placeOverlayWindow(win: PlaceableWindow, fullscreen: boolean): Promise<void> {
  const monitor = await win.currentMonitor();
  if (!monitor) return;
  const rect = overlayRect(monitor, fullscreen, {
    position: readStoredPosition(),
    size: readStoredSize(),
    captionHeight: readCaptionHeight(),
  });
  await invokeCommand('set_window_geometry', rect);
}
