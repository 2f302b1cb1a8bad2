'use client';

import type { RefObject } from 'react';
import { cn } from '@/components/ui';

export interface RecordButtonProps {
  recording: boolean;
  /** The session is ready for Start or Stop; false while a start connects or a stop finishes. */
  ready: boolean;
  disabled: boolean;
  onPress: () => void;
  fillRef?: RefObject<HTMLDivElement | null>;
  desktopFillRef?: RefObject<HTMLDivElement | null>;
}

const DOT_DELAYS_S = [0, 0.16, 0.32];

/**
 * One source's level layer: the level meter scales the whole-button fill from its bottom, and
 * the wave sways a wider, rounded-top layer inside it. Both are transforms of layers of their own,
 * which the compositor moves without restyling, laying out or repainting the page. The wave sways
 * only while its fill eases, to the end of that swing: a steady or empty fill draws no frame.
 */
function LevelFill({ fillRef, source, colour, waveSeconds }: {
  fillRef?: RefObject<HTMLDivElement | null>; source: string; colour: string; waveSeconds: number;
}) {
  return (
    <div ref={fillRef} data-level-fill={source} className="pointer-events-none absolute inset-0 origin-bottom overflow-hidden"
      style={{ transform: 'scaleY(0)', willChange: 'transform', animationPlayState: 'paused' }}>
      <div data-level-wave="" className={cn('absolute inset-y-0 -left-1/4 w-[150%]', colour)}
        style={{ animation: `lc-fill-wave ${waveSeconds / 2}s ease-in-out infinite alternate`, animationPlayState: 'inherit', willChange: 'transform' }} />
    </div>
  );
}

/** Start and Stop, with the two sources' level layers rising inside while recording. */
export function RecordButton({ recording, ready, disabled, onPress, fillRef, desktopFillRef }: RecordButtonProps) {
  return (
    <button type="button" data-record-button="" disabled={disabled} onClick={onPress}
      className={cn('relative inline-flex h-10 min-w-[53px] items-center justify-center gap-1.5 overflow-hidden rounded-full',
        'border border-white/20 bg-neutral-800 px-3 font-semibold text-white disabled:cursor-not-allowed disabled:opacity-60')}>
      {recording && (
        <>
          <LevelFill fillRef={fillRef} source="mic" colour="bg-primary/55" waveSeconds={1.5} />
          <LevelFill fillRef={desktopFillRef} source="desktop" colour="bg-emerald-500/50" waveSeconds={1.7} />
        </>
      )}
      {!ready ? (
        <span data-busy-dots="" className="relative flex gap-1">
          {DOT_DELAYS_S.map((delay) => (
            <span key={delay} aria-hidden="true" className="h-1.5 w-1.5 rounded-full bg-white"
              style={{ animation: 'lc-dot-bounce 1.2s infinite ease-in-out', animationDelay: `${delay}s` }} />
          ))}
          <span className="sr-only">…</span>
        </span>
      ) : recording ? (
        <span className="relative flex items-center gap-1.5"><span className="h-2.5 w-2.5 rounded-[2px] bg-red-500" />Stop</span>
      ) : (
        <span className="relative flex items-center gap-1.5"><span className="h-2.5 w-2.5 rounded-full bg-red-500" />Start</span>
      )}
    </button>
  );
}
