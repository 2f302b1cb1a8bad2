import { ignoreError } from '@/lib/errors/ignore-error';
// The overlay's local-storage keys. Every read and write is guarded: a failure leaves the
// default, and an unreadable record counts as absent.

export const OVERLAY_POS_KEY = 'lc_overlay_window_pos';
export const OVERLAY_SIZE_KEY = 'lc_overlay_window_size';
export const OVERLAY_MAX_HEIGHT_KEY = 'lc_overlay_max_height';
export const OVERLAY_MAX_WIDTH_KEY = 'lc_overlay_max_width';
export const LAST_SETTINGS_KEY = 'lc_last_settings';

export interface StoredPosition { x: number; y: number }
export interface StoredSize { width: number; height: number }

export function readItem(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function readJson(key: string): Record<string, unknown> | null {
  const text = readItem(key);
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export function writeJson(key: string, value: unknown): void {
  try {
    window.localStorage.setItem(key, JSON.stringify(value));
  } catch (error) {
    ignoreError('storage full or refused: the geometry stays unsaved', error);
  }
}

export function removeItem(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch (error) {
    ignoreError('storage refused: there is nothing to remove', error);
  }
}

export function readStoredPosition(): StoredPosition | null {
  const v = readJson(OVERLAY_POS_KEY);
  return v && Number.isFinite(v.x) && Number.isFinite(v.y) ? { x: v.x as number, y: v.y as number } : null;
}

export function readStoredSize(): StoredSize | null {
  const v = readJson(OVERLAY_SIZE_KEY);
  return v && Number.isFinite(v.width) && Number.isFinite(v.height) ? { width: v.width as number, height: v.height as number } : null;
}

/** The caption panel's height, when stored as a positive integer. */
export function readCaptionHeight(): number | null {
  const text = readItem(OVERLAY_MAX_HEIGHT_KEY);
  if (text === null) return null;
  const value = parseInt(text, 10);
  return Number.isFinite(value) && value > 0 ? value : null;
}

/** Whether the session's last settings say fullscreen mode. */
export function readFullscreenFlag(): boolean {
  return readJson(LAST_SETTINGS_KEY)?.isFullscreenMode === true;
}

export function forgetStoredGeometry(): void {
  for (const key of [OVERLAY_POS_KEY, OVERLAY_SIZE_KEY, OVERLAY_MAX_WIDTH_KEY, OVERLAY_MAX_HEIGHT_KEY]) removeItem(key);
}
