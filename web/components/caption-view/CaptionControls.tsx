'use client';

import { useState } from 'react';
import { QuitConfirmDialog } from '@/components/overlay/QuitConfirmDialog';
import { currentWindow } from '@/lib/host/window';
import { useLanguage } from '@/lib/i18n';
import { interactiveMarker, noDragMarker } from '@/lib/overlay/markers';
import { FONT_SIZE, WINDOW_OPACITY, type CaptionAlign } from '@/lib/overlay/display-preferences';
import { legibleBacking } from './legible-backing';
import type { OverlayCaptionsProps } from './overlay-captions-props';
import { ignoreError } from '@/lib/errors/ignore-error';

type CaptionControlsProps = Pick<
  OverlayCaptionsProps,
  'textFontSize' | 'align' | 'inFlow' | 'onFontSizeChange' | 'onAlignChange' | 'windowOpacity' | 'onWindowOpacityChange' | 'onMinimizeClick' | 'onExitClick'
>;

const markers = { ...interactiveMarker, ...noDragMarker };
// Faint by a muted colour on a backing, not by transparency, so that it reads over any window below.
const faint = 'text-neutral-300 transition-colors hover:text-white focus-within:text-white';
const CORNER_BACKING = legibleBacking('23 23 23', 0.75, 0.85);
const ALIGNS: Array<[CaptionAlign, 'scAlignLeft' | 'scAlignCenter' | 'scAlignRight', string]> = [
  ['left', 'scAlignLeft', 'L'],
  ['center', 'scAlignCenter', 'C'],
  ['right', 'scAlignRight', 'R'],
];

/** Makes the window minimisable (errors ignored) and minimises it. */
export async function minimizeWindow(): Promise<void> {
  const w = currentWindow();
  await w.setMinimizable(true).catch((error) => ignoreError('not every window system knows a minimize switch', error));
  await w.minimize().catch((error) => ignoreError('the window stays as it is and the button may be pressed again', error));
}

/** Closes the host window, or the page's window when the host call fails. */
export async function quitApplication(): Promise<void> {
  try {
    await currentWindow().close();
  } catch {
    window.close();
  }
}

/** The faint corner controls: font size, alignment or opacity, close and minimise. */
export function CaptionControls(props: CaptionControlsProps) {
  const { t } = useLanguage();
  const [confirmQuit, setConfirmQuit] = useState(false);
  const size = props.textFontSize;
  return (
    <>
      {/* A row of its own above the captions, so that neither the dots nor the controls cover one. */}
      <div data-caption-top-row="" className="flex min-h-7 shrink-0 flex-wrap items-center gap-x-3 gap-y-1 px-3 pt-1.5">
        {(props.onExitClick || props.onMinimizeClick) && (
          <div {...markers} data-window-dots="" className="flex gap-1.5">
            {props.onExitClick && (
              <button type="button" aria-label={t('mcClose')} onClick={() => setConfirmQuit(true)} className="h-3 w-3 rounded-full bg-red-500" />
            )}
            {props.onMinimizeClick && (
              <button type="button" aria-label={t('cbMinimize')} onClick={props.onMinimizeClick} className="h-3 w-3 rounded-full bg-yellow-400" />
            )}
          </div>
        )}
        <div {...markers} data-caption-corner="" className={`ml-auto flex min-w-0 items-center gap-2 rounded-full px-2 py-0.5 text-xs ${faint}`}
          style={{ backgroundColor: CORNER_BACKING }}>
          <button
            type="button"
            title={t('scFontSmaller')}
            aria-label={t('scFontSmallerShort')}
            disabled={size <= FONT_SIZE.min}
            onClick={() => props.onFontSizeChange(Math.max(FONT_SIZE.min, size - FONT_SIZE.step))}
          >
            A−
          </button>
          <span data-font-size="">{size}</span>
          <button
            type="button"
            title={t('scFontLarger')}
            aria-label={t('scFontLargerShort')}
            disabled={size >= FONT_SIZE.max}
            onClick={() => props.onFontSizeChange(Math.min(FONT_SIZE.max, size + FONT_SIZE.step))}
          >
            A+
          </button>
          {!props.inFlow &&
            ALIGNS.map(([value, key, mark]) => (
              <button key={value} type="button" aria-label={t(key)} title={t(key)} aria-pressed={props.align === value} onClick={() => props.onAlignChange(value)}>
                {mark}
              </button>
            ))}
          {props.inFlow && props.onWindowOpacityChange && (
            <label className="flex min-w-0 items-center gap-1" title={t('scWindowOpacity')}>
              <input
                type="range"
                aria-label={t('scWindowOpacity')}
                className="w-24 min-w-0"
                min={WINDOW_OPACITY.min}
                max={WINDOW_OPACITY.max}
                step={WINDOW_OPACITY.step}
                value={props.windowOpacity ?? WINDOW_OPACITY.fallback}
                onChange={(event) => props.onWindowOpacityChange?.(Number(event.target.value))}
              />
              {/* room for "100" whatever the font, so the number neither clips nor shifts the slider */}
              <span data-opacity-value="" className="inline-block w-[3.5ch] shrink-0 text-right tabular-nums">
                {props.windowOpacity ?? WINDOW_OPACITY.fallback}
              </span>
            </label>
          )}
        </div>
      </div>
      <QuitConfirmDialog open={confirmQuit} onOpenChange={setConfirmQuit} onQuit={() => props.onExitClick?.()} />
    </>
  );
}
