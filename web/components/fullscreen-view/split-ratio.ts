// The fullscreen split: the mirror pane's share of the page width, kept so that both panes keep
// their minimum widths.

export const MIRROR_MIN_PX = 200;
export const CAPTIONS_MIN_PX = 320;
export const DIVIDER_PX = 6;
export const DEFAULT_SPLIT_RATIO = 0.65;

/** The ratio for the divider dragged to `pointerX`, in a view at `viewLeft` that is `width` wide; null when the view has no width. */
export function ratioForDrag(pointerX: number, viewLeft: number, width: number): number | null {
  if (!(width > 0)) return null;
  const left = Math.max(MIRROR_MIN_PX, Math.min(width - CAPTIONS_MIN_PX - DIVIDER_PX, pointerX - viewLeft));
  return left / width;
}

/** The ratio after the view became `width` wide: moved only when a pane would be under its minimum; null when nothing changes. */
export function ratioForWidth(ratio: number, width: number): number | null {
  if (!(width > 0)) return null;
  const left = ratio * width;
  // Where both minimums cannot be kept (below 526 px), the mirror keeps its 200 px, as a drag does.
  const kept = Math.max(MIRROR_MIN_PX, Math.min(width - CAPTIONS_MIN_PX - DIVIDER_PX, left));
  return kept === left ? null : kept / width;
}
