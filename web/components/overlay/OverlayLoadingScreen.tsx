'use client';

import { interactiveMarker } from '@/lib/overlay/markers';
import { startOverlayDrag } from '@/lib/window/overlay-drag';

/** Full-window: the product logo above a spinner; takes the mouse and moves the window. */
export function OverlayLoadingScreen() {
  return (
    <div
      {...interactiveMarker}
      role="status"
      aria-label="Loading"
      onMouseDown={startOverlayDrag}
      className="fixed inset-0 flex flex-col items-center justify-center gap-4"
    >
      <img src="/icons/vemora-logo-v3.png" alt="Vemora" draggable={false} style={{ height: 28, width: 'auto' }} />
      <div className="h-6 w-6 animate-spin rounded-full border-2 border-current border-t-transparent opacity-60" />
    </div>
  );
}
