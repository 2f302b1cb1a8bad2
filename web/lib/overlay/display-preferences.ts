// The caption display preferences in local storage: each read once at the start with its own
// rule, each written back on every change. A failing storage leaves the default.
import { OVERLAY_MAX_HEIGHT_KEY, OVERLAY_MAX_WIDTH_KEY, readItem } from '@/lib/overlay/overlay-storage';
import { ignoreError } from '@/lib/errors/ignore-error';

export const FONT_SIZE_KEY = 'lc_text_font_size';
export const CAPTION_ALIGN_KEY = 'lc_caption_align';
export const WINDOW_OPACITY_KEY = 'lc_window_opacity';
export const ZOOM_LEVEL_KEY = 'lc_zoom_level';

export type CaptionAlign = 'left' | 'center' | 'right';

export const FONT_SIZE = { min: 12, max: 48, step: 4, fallback: 16 } as const;
export const WINDOW_OPACITY = { min: 45, max: 100, step: 5, fallback: 100 } as const;
export const ZOOM_LEVEL = { min: 70, max: 120, step: 10, fallback: 100 } as const;
export const PANEL_HEIGHT = { min: 120, max: 1200, fallback: 320 } as const;
export const PANEL_WIDTH = { min: 360, max: 4000, fallback: 700 } as const;

export interface DisplayPreferences {
  fontSize: number;
  align: CaptionAlign;
  windowOpacity: number;
  zoomLevel: number;
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** Held to the range, then to the nearest step counted from the minimum. */
export function snap(value: number, range: { min: number; max: number; step: number }): number {
  const held = clamp(value, range.min, range.max);
  return clamp(range.min + range.step * Math.round((held - range.min) / range.step), range.min, range.max);
}

function storedInteger(key: string): number | null {
  const text = readItem(key);
  if (text === null) return null;
  const value = parseInt(text, 10);
  return Number.isFinite(value) ? value : null;
}

function storedWithin(key: string, range: { min: number; max: number; fallback: number }): number {
  const value = storedInteger(key);
  return value !== null && value >= range.min && value <= range.max ? value : range.fallback;
}

export function readDisplayPreferences(): DisplayPreferences {
  const font = storedInteger(FONT_SIZE_KEY);
  const opacity = storedInteger(WINDOW_OPACITY_KEY);
  const zoom = storedInteger(ZOOM_LEVEL_KEY);
  const align = readItem(CAPTION_ALIGN_KEY);
  return {
    fontSize: font === null ? FONT_SIZE.fallback : snap(font, FONT_SIZE),
    align: align === 'left' || align === 'center' || align === 'right' ? align : 'center',
    windowOpacity: opacity === null ? WINDOW_OPACITY.fallback : snap(opacity, WINDOW_OPACITY),
    zoomLevel: zoom === null ? ZOOM_LEVEL.fallback : clamp(zoom, ZOOM_LEVEL.min, ZOOM_LEVEL.max),
  };
}

export function readPanelHeight(): number {
  return storedWithin(OVERLAY_MAX_HEIGHT_KEY, PANEL_HEIGHT);
}

export function readPanelWidth(): number {
  return storedWithin(OVERLAY_MAX_WIDTH_KEY, PANEL_WIDTH);
}

export function writePreference(key: string, value: string | number): void {
  try {
    window.localStorage.setItem(key, String(value));
  } catch (error) {
    ignoreError('storage refused: the value stays in memory', error);
  }
}

/** One font step down (-1) or up (+1) from the size's nearest step, held to the range. */
export function stepFontSize(size: number, direction: -1 | 1): number {
  const onStep = FONT_SIZE.min + FONT_SIZE.step * Math.round((size - FONT_SIZE.min) / FONT_SIZE.step);
  return clamp(onStep + direction * FONT_SIZE.step, FONT_SIZE.min, FONT_SIZE.max);
}
