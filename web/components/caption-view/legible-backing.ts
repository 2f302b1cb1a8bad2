import type { CSSProperties } from 'react';
import { WINDOW_OPACITY } from '@/lib/overlay/display-preferences';

// The window opacity fades the overlay's backings, never its text: faded text over a white
// window below is white on white. A backing keeps at least `floor` of its colour, so the light
// text on it holds its contrast whatever the window below shows.
const FADE_VAR = '--lc-backing-fade';

/** The custom property that the overlay's view sets from the window opacity (1 = opaque, 0 = most transparent). */
export function backingFade(opacity: number): CSSProperties {
  const span = WINDOW_OPACITY.max - WINDOW_OPACITY.min;
  const fade = Math.min(1, Math.max(0, (opacity - WINDOW_OPACITY.min) / span));
  return { [FADE_VAR]: String(fade) } as CSSProperties;
}

/** A backing colour (`rgb` as "R G B") whose alpha runs from `floor` to `full` with the fade; outside the overlay it is `full`. */
export function legibleBacking(rgb: string, floor: number, full: number): string {
  return `rgb(${rgb} / calc(${floor} + ${full - floor} * var(${FADE_VAR}, 1)))`;
}
