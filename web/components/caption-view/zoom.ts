// The page zoom of the overlay: kept as a level in percent, applied to the host's web view,
// published as `window.__lc_zoom` and announced with `lc-zoom-changed`.
import { useCallback, useEffect, useState } from 'react';
import { inDesktopShell } from '@/lib/host/bridge';
import { webview } from '@/lib/host/webview';
import { writePreference, ZOOM_LEVEL, ZOOM_LEVEL_KEY } from '@/lib/overlay/display-preferences';
import { ignoreError } from '@/lib/errors/ignore-error';

declare global {
  interface Window {
    __lc_zoom?: unknown;
  }
}

export const ZOOM_CHANGED_EVENT = 'lc-zoom-changed';

/** The page zoom factor now: `__lc_zoom` when it is a positive number, else 1. */
export function currentZoomFactor(): number {
  const z = typeof window === 'undefined' ? undefined : window.__lc_zoom;
  return typeof z === 'number' && Number.isFinite(z) && z > 0 ? z : 1;
}

export function applyZoomLevel(level: number, announce: boolean): void {
  const factor = level / 100;
  if (announce) writePreference(ZOOM_LEVEL_KEY, level);
  window.__lc_zoom = factor;
  webview.setZoom(factor).catch((error) => ignoreError('the view keeps its zoom until the next change', error));
  if (announce) window.dispatchEvent(new CustomEvent(ZOOM_CHANGED_EVENT, { detail: { zoomFactor: factor } }));
}

type ZoomKey = 'lower' | 'raise' | null;

function zoomKey(event: KeyboardEvent): ZoomKey {
  if (!event.ctrlKey && !event.metaKey) return null;
  if (event.key === '-' || event.key === '_' || event.code === 'Minus') return 'lower';
  if (event.key === '=' || event.key === '+' || event.code === 'Equal') return 'raise';
  return null;
}

/** The zoom level of the session, applied in the desktop shell, with its keyboard steps. */
export function useZoomLevel(initial: number): [number, (level: number) => void] {
  const [level, setLevelState] = useState(initial);
  const [shell] = useState(() => inDesktopShell());
  const setLevel = useCallback((next: number) => {
    setLevelState(Math.min(ZOOM_LEVEL.max, Math.max(ZOOM_LEVEL.min, next)));
  }, []);

  useEffect(() => {
    // Once at the start, before the first announced value.
    if (shell) applyZoomLevel(initial, false);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the initial level only; later levels are the next effect's
  }, [shell]);

  useEffect(() => {
    if (shell) applyZoomLevel(level, true);
  }, [shell, level]);

  useEffect(() => {
    if (!shell) return;
    const onKey = (event: KeyboardEvent) => {
      const key = zoomKey(event);
      if (!key) return;
      event.preventDefault();
      setLevelState((now) => Math.min(ZOOM_LEVEL.max, Math.max(ZOOM_LEVEL.min, now + (key === 'raise' ? 1 : -1) * ZOOM_LEVEL.step)));
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [shell]);

  return [level, setLevel];
}

/** The zoom factor captions divide their sizes by: each positive `zoomFactor` announced, else `__lc_zoom`. */
export function useZoomFactor(): number {
  const [factor, setFactor] = useState(currentZoomFactor);
  useEffect(() => {
    const onZoom = (event: Event) => {
      const z = (event as CustomEvent<{ zoomFactor?: unknown } | null>).detail?.zoomFactor;
      setFactor(typeof z === 'number' && Number.isFinite(z) && z > 0 ? z : currentZoomFactor());
    };
    window.addEventListener(ZOOM_CHANGED_EVENT, onZoom);
    return () => window.removeEventListener(ZOOM_CHANGED_EVENT, onZoom);
  }, []);
  return factor;
}
