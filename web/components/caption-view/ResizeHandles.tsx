'use client';

import { useRef, type PointerEvent as ReactPointerEvent } from 'react';
import { currentWindow } from '@/lib/host/window';
import { useLanguage } from '@/lib/i18n';
import { interactiveMarker, noDragMarker } from '@/lib/overlay/markers';
import { PANEL_WIDTH } from '@/lib/overlay/display-preferences';
import { currentZoomFactor } from './zoom';
import { ignoreError } from '@/lib/errors/ignore-error';

const MIN_WINDOW_HEIGHT = 270;
const MIN_WINDOW_WIDTH = 400;

interface ResizeHandlesProps {
  /** Docked: the handles resize the host window. Floating: the top bar asks the host, the strip sets the panel width. */
  inFlow: boolean;
  panelWidth: number;
  centred: boolean;
  onPanelWidthChange: (width: number) => void;
}

interface WindowStart {
  /** The pointer at the press, in logical pixels from the window's corner. */
  px: number;
  py: number;
  x: number;
  y: number;
  width: number;
  height: number;
  scale: number;
  zoom: number;
}

type Edge = 'top' | 'left';

// The handles move with the window edge they drag, so the pointer's page position alone does
// not say how far it went: it is measured on the screen, from the window's position as last set.
function useDockedResize() {
  const start = useRef<WindowStart | null>(null);
  const at = useRef({ x: 0, y: 0 });
  const busy = useRef(false);

  async function begin(event: ReactPointerEvent<HTMLElement>) {
    const { clientX, clientY, pointerId } = event;
    event.currentTarget.setPointerCapture?.(pointerId);
    const zoom = currentZoomFactor();
    try {
      const w = currentWindow();
      const [position, size, scale] = await Promise.all([w.outerPosition(), w.outerSize(), w.scaleFactor()]);
      const x = position.x / scale;
      const y = position.y / scale;
      start.current = { px: clientX * zoom, py: clientY * zoom, x, y, width: size.width / scale, height: size.height / scale, scale, zoom };
      at.current = { x, y };
    } catch {
      start.current = null;
    }
  }

  function move(edge: Edge, event: ReactPointerEvent<HTMLElement>) {
    const s = start.current;
    if (!s || busy.current) return;
    busy.current = true;
    const w = currentWindow();
    const dx = at.current.x + event.clientX * s.zoom - (s.x + s.px);
    const dy = at.current.y + event.clientY * s.zoom - (s.y + s.py);
    let size: { width: number; height: number };
    let next: { x: number; y: number };
    if (edge === 'top') {
      const height = Math.max(MIN_WINDOW_HEIGHT, Math.round(s.height - dy));
      size = { width: s.width, height };
      next = { x: s.x, y: s.y + (s.height - height) };
    } else {
      const width = Math.max(MIN_WINDOW_WIDTH, Math.round(s.width - dx));
      size = { width, height: s.height };
      next = { x: s.x + (s.width - width), y: s.y };
    }
    // Sizes go in logical units, positions in physical ones; the window is where the rounded position puts it.
    const physical = { x: Math.round(next.x * s.scale), y: Math.round(next.y * s.scale) };
    Promise.all([w.setSize(size), w.setPosition(physical)])
      .then(() => {
        if (start.current === s) at.current = { x: physical.x / s.scale, y: physical.y / s.scale };
      })
      .catch((error) => ignoreError('the next pointer move places the window again', error, 'debug'))
      .finally(() => {
        busy.current = false;
      });
  }

  const end = () => {
    start.current = null;
  };
  return { begin, move, end };
}

/** The bar along the top edge and the strip along the left edge of the caption panel. */
export function ResizeHandles({ inFlow, panelWidth, centred, onPanelWidthChange }: ResizeHandlesProps) {
  const { t } = useLanguage();
  const docked = useDockedResize();
  const strip = useRef<{ px: number; width: number } | null>(null);

  const topDown = (event: ReactPointerEvent<HTMLElement>) => {
    if (inFlow) {
      void docked.begin(event);
      return;
    }
    currentWindow().startResizeDragging('North').catch((error: unknown) => console.error('[OverlayCaptions] startResizeDragging failed:', error));
  };
  const leftDown = (event: ReactPointerEvent<HTMLElement>) => {
    if (inFlow) {
      void docked.begin(event);
      return;
    }
    event.currentTarget.setPointerCapture?.(event.pointerId);
    strip.current = { px: event.clientX, width: panelWidth };
  };
  const leftMove = (event: ReactPointerEvent<HTMLElement>) => {
    if (inFlow) return docked.move('left', event);
    const s = strip.current;
    if (!s) return;
    const f = centred ? 2 : 1;
    onPanelWidthChange(Math.max(PANEL_WIDTH.min, Math.min(Math.min(PANEL_WIDTH.max, window.innerWidth), s.width - (event.clientX - s.px) * f)));
  };
  const leftEnd = () => {
    strip.current = null;
    docked.end();
  };

  return (
    <>
      <div
        {...interactiveMarker}
        {...noDragMarker}
        role="separator"
        aria-label={t('scResizeHeightLabel')}
        title={t('scResizeHeightTitle')}
        className="absolute inset-x-4 top-0 z-10 h-1.5 cursor-ns-resize"
        onPointerDown={topDown}
        onPointerMove={(event) => inFlow && docked.move('top', event)}
        onPointerUp={docked.end}
        onPointerCancel={docked.end}
      />
      <div
        {...interactiveMarker}
        {...noDragMarker}
        role="separator"
        aria-label={t('scResizeWidthLabel')}
        title={t('scResizeWidthTitle')}
        className="absolute inset-y-4 left-0 z-10 w-1.5 cursor-ew-resize"
        onPointerDown={leftDown}
        onPointerMove={leftMove}
        onPointerUp={leftEnd}
        onPointerCancel={leftEnd}
      />
    </>
  );
}
