import type { Unlisten } from '@/lib/host/bridge';
import { listen } from '@/lib/host/events';
import type { PhysicalPosition, PhysicalSize } from '@/lib/host/geometry';

// The host's notifications about the calling window, in physical pixels.

export function onWindowMoved(handler: (position: PhysicalPosition) => void): Promise<Unlisten> {
  return listen('window-moved', (e) => handler(e.payload));
}

export function onWindowResized(handler: (size: PhysicalSize) => void): Promise<Unlisten> {
  return listen('window-resized', (e) => handler(e.payload));
}

export function onWindowScaleChanged(handler: (scaleFactor: number) => void): Promise<Unlisten> {
  return listen('window-scale-changed', (e) => handler(e.payload.scaleFactor));
}

export function onCursorMoved(handler: (position: PhysicalPosition) => void): Promise<Unlisten> {
  return listen('cursor-moved', (e) => handler(e.payload));
}
