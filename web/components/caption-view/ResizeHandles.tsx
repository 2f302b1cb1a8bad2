'use client';

import { useRef, type PointerEvent as ReactPointerEvent } from 'react';
import { currentWindow } from '@/lib/host/window';
import { useLanguage } from '@/lib/i18n';
import { interactiveMarker, noDragMarker } from '@/lib/overlay/markers';
import { PANEL_WIDTH } from './display-preferences';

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
  px: number;
  py: number;
  x: number;
  y: number;
  width: number;
  height: number;
  scale: number;
}

type Edge = 'top' | 'left';

function useDockedResize() {
  const start = useRef<WindowStart | null>(null);
  const busy = useRef(false);

  async function begin(event: ReactPointerEvent<HTMLElement>) {
    const { clientX, clientY, pointerId } = event;
    event.currentTarget.setPointerCapture?.(pointerId);
    try {
      const w = currentWindow();
      const [position, size, scale] = await Promise.all([w.outerPosition(), w.outerSize(), w.scaleFactor()]);
      start.current = { px: clientX, py: clientY, x: position.x / scale, y: position.y / scale, width: size.width / scale, height: size.height / scale, scale };
    } catch {
      start.current = null;
    }
  }

  function move(edge: Edge, event: ReactPointerEvent<HTMLElement>) {
    const s = start.current;
    if (!s || busy.current) return;
    busy.current = true;
    const w = currentWindow();
    // Sizes go in logical units, positions in physical ones.
    const at = (x: number, y: number) => w.setPosition({ x: Math.round(x * s.scale), y: Math.round(y * s.scale) });
    let change: Promise<unknown>;
    if (edge === 'top') {
      const height = Math.max(MIN_WINDOW_HEIGHT, s.height - (event.clientY - s.py));
      change = Promise.all([w.setSize({ width: s.width, height }), at(s.x, s.y + (s.height - height))]);
    } else {
      const width = Math.max(MIN_WINDOW_WIDTH, s.width - (event.clientX - s.px));
      change = Promise.all([w.setSize({ width, height: s.height }), at(s.x + (s.width - width), s.y)]);
    }
    change.catch(() => {}).finally(() => {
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
