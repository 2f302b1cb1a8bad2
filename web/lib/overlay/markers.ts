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
