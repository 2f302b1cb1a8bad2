// The floating caption panel's stored size, which the overlay window manager also reads. In the
// desktop shell it follows the window at every resize and zoom change.
import { useCallback, useEffect, useRef, useState } from 'react';
import { inDesktopShell } from '@/lib/host/bridge';
import { OVERLAY_MAX_HEIGHT_KEY, OVERLAY_MAX_WIDTH_KEY } from '@/lib/overlay/overlay-storage';
import { isOverlayPlaced } from '@/lib/overlay/overlay-window';
import { PANEL_HEIGHT, PANEL_WIDTH, readPanelHeight, readPanelWidth, writePreference } from '@/lib/overlay/display-preferences';
import { ZOOM_CHANGED_EVENT } from './zoom';

/** Room the control bar and hint line take below the floating panel. */
export const PANEL_BOTTOM_ROOM = 153;

export interface PanelSize {
  width: number;
  height: number;
}

export function usePanelSize(): [PanelSize, (width: number) => void] {
  const [size, setSize] = useState<PanelSize>(() => ({ width: readPanelWidth(), height: readPanelHeight() }));

  const current = useRef(size);

  const store = useCallback((next: PanelSize) => {
    current.current = next;
    setSize(next);
    writePreference(OVERLAY_MAX_HEIGHT_KEY, next.height);
    writePreference(OVERLAY_MAX_WIDTH_KEY, next.width);
  }, []);

  useEffect(() => {
    const reset = () => store({ width: PANEL_WIDTH.fallback, height: PANEL_HEIGHT.fallback });
    window.addEventListener('lc-overlay-reset-geometry', reset);
    if (!inDesktopShell()) return () => window.removeEventListener('lc-overlay-reset-geometry', reset);
    // Before the overlay's first placement the window's size is not the overlay's: the placement
    // itself reads the stored height, which must not be taken from that size.
    const follow = () => isOverlayPlaced() && store({
      height: Math.max(PANEL_HEIGHT.min, window.innerHeight - PANEL_BOTTOM_ROOM),
      width: Math.min(current.current.width, Math.max(PANEL_WIDTH.min, window.innerWidth)),
    });
    window.addEventListener('resize', follow);
    window.addEventListener(ZOOM_CHANGED_EVENT, follow);
    return () => {
      window.removeEventListener('lc-overlay-reset-geometry', reset);
      window.removeEventListener('resize', follow);
      window.removeEventListener(ZOOM_CHANGED_EVENT, follow);
    };
  }, [store]);

  const setWidth = useCallback((width: number) => store({ ...current.current, width }), [store]);

  return [size, setWidth];
}
