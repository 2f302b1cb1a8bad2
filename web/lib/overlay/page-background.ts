// In the desktop shell the document's own background (html and body) stays transparent for the
// page's whole life. The web engine takes the background the document shows at its first paint
// as the window's, and does not follow it when it turns transparent later: after the opaque
// login page, or a first paint before the overlay's set-up, every later frame was drawn over the
// last one and the overlay stayed a solid panel. So pages other than the overlay get their
// opaque look from a backdrop behind their content (globals.css), which the overlay removes.

/** On the root element from the first paint when the page runs in the desktop shell. */
export const DESKTOP_SHELL_ATTR = 'data-desktop-shell';
/** On the root element while the window is the overlay: no backdrop, the desktop shows through. */
export const OVERLAY_WINDOW_ATTR = 'data-overlay-window';

// The host opens the main window on index.html, which the asset table also serves as "/index".
const OVERLAY_PATHS = ['/', '/index', '/index.html', '/r'];

/**
 * Runs in the document's head, before anything paints: marks the shell, and the overlay routes
 * so that their first frame is already clear. The bridge object is injected at document creation.
 * It runs before any module, so it logs a failure the way ignoreError does, by hand.
 */
export const firstPaintScript = `(function(){try{if(window.__VEMORA_HOST__==null)return;var d=document.documentElement;d.setAttribute(${JSON.stringify(
  DESKTOP_SHELL_ATTR,
)},'');if(${JSON.stringify(OVERLAY_PATHS)}.indexOf(location.pathname)>=0)d.setAttribute(${JSON.stringify(
  OVERLAY_WINDOW_ATTR,
)},'')}catch(e){console.info('[ignored] the page paints without the shell marks; the overlay sets its own as it mounts:',e)}})();`;

/** Shows or hides the opaque backdrop of the shell's pages. */
export function markOverlayWindow(on: boolean): void {
  if (typeof document === 'undefined') return;
  document.documentElement.toggleAttribute(OVERLAY_WINDOW_ATTR, on);
}
