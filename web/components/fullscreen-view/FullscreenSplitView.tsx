'use client';

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useLanguage } from '@/lib/i18n';
import { interactiveMarker, popoverBoundsMarker } from '@/lib/overlay/markers';
import { DIVIDER_PX, ratioForDrag, ratioForWidth } from './split-ratio';

export interface FullscreenSplitViewProps {
  splitRatio: number;
  onSplitRatioChange: (ratio: number) => void;
  leftPane: ReactNode;
  rightPane: ReactNode;
  bottomBar?: ReactNode;
}

const HALF_DIVIDER = DIVIDER_PX / 2;

/** The fullscreen page: the mirror on the left, the captions with the bar on the right, a divider to drag between. */
export function FullscreenSplitView({ splitRatio, onSplitRatioChange, leftPane, rightPane, bottomBar }: FullscreenSplitViewProps) {
  const { t } = useLanguage();
  const view = useRef<HTMLDivElement>(null);
  const [dragging, setDragging] = useState(false);
  const [hover, setHover] = useState(false);
  const latest = useRef({ splitRatio, onSplitRatioChange });
  latest.current = { splitRatio, onSplitRatioChange };

  useEffect(() => {
    const keep = () => {
      const next = ratioForWidth(latest.current.splitRatio, view.current?.getBoundingClientRect().width ?? 0);
      if (next !== null) latest.current.onSplitRatioChange(next);
    };
    keep();
    window.addEventListener('resize', keep);
    return () => window.removeEventListener('resize', keep);
  }, []);

  const move = (clientX: number) => {
    const rect = view.current?.getBoundingClientRect();
    if (!rect) return;
    const next = ratioForDrag(clientX, rect.left, rect.width);
    if (next !== null) onSplitRatioChange(next);
  };

  return (
    <div ref={view} data-fullscreen-split="" className="fixed inset-0 flex flex-row" style={{ touchAction: 'none' }}>
      <div
        data-mirror-pane=""
        {...interactiveMarker}
        className="h-full shrink-0 bg-black"
        style={{ width: `calc(${splitRatio * 100}% - ${HALF_DIVIDER}px)` }}
      >
        {leftPane}
      </div>
      <div
        data-split-divider=""
        {...interactiveMarker}
        title={t('lyDragToResize')}
        className="h-full shrink-0 cursor-col-resize"
        style={{ width: DIVIDER_PX, background: hover || dragging ? '#2166A4' : '#26303C' }}
        onPointerEnter={() => setHover(true)}
        onPointerLeave={() => setHover(false)}
        onPointerDown={(e) => {
          e.preventDefault();
          e.currentTarget.setPointerCapture?.(e.pointerId);
          setDragging(true);
        }}
        onPointerMove={(e) => {
          if (dragging) move(e.clientX);
        }}
        onPointerUp={(e) => {
          setDragging(false);
          e.currentTarget.releasePointerCapture?.(e.pointerId);
        }}
        onPointerCancel={(e) => {
          setDragging(false);
          e.currentTarget.releasePointerCapture?.(e.pointerId);
        }}
      />
      <div
        data-caption-pane=""
        {...interactiveMarker}
        {...popoverBoundsMarker}
        className="flex h-full shrink-0 flex-col"
        style={{ width: `calc(${(1 - splitRatio) * 100}% - ${HALF_DIVIDER}px)`, background: '#0F141C' }}
      >
        {/* Floating content is placed within this pane, not over the mirror. */}
        <div className="relative min-h-0 flex-1" style={{ transform: 'translateZ(0)' }}>
          {rightPane}
        </div>
        {bottomBar && <div className="shrink-0">{bottomBar}</div>}
      </div>
    </div>
  );
}
