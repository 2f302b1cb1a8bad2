// Attributes that tell the window manager which parts of the page take the mouse.

/** The element takes the mouse while the overlay lets clicks through everywhere else. */
export const OVERLAY_INTERACTIVE_ATTR = 'data-overlay-interactive';
/** A press on the element, or inside it, never starts a window drag. */
export const NO_DRAG_ATTR = 'data-no-drag';
/** The control bar's root element, looked up by the minimum-width check. */
export const CONTROL_BAR_ATTR = 'data-control-bar';

export const interactiveMarker = { [OVERLAY_INTERACTIVE_ATTR]: '' } as const;
export const noDragMarker = { [NO_DRAG_ATTR]: '' } as const;
export const controlBarMarker = { [CONTROL_BAR_ATTR]: '' } as const;

/** The part of the page the bar's pop-overs stay inside (the fullscreen view's caption pane); without one, the window. */
export const POPOVER_BOUNDS_ATTR = 'data-popover-bounds';
export const popoverBoundsMarker = { [POPOVER_BOUNDS_ATTR]: '' } as const;

/** The element whose box `anchor`'s pop-over stays inside, or null for the window. */
export function popoverBoundsOf(anchor: Element | null): Element | null {
  return anchor?.closest(`[${POPOVER_BOUNDS_ATTR}]`) ?? null;
}
