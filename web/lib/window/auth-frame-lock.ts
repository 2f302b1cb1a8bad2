'use client';

// The login page's window: an ordinary framed 800 x 600 window that cannot be resized or
// maximized, centred; the limits are lifted again when the page is left.
import { useEffect } from 'react';
import { inDesktopShell } from '@/lib/config/shell';
import { currentWindow, type HostWindow } from '@/lib/host';
import { ignoreError } from '@/lib/errors/ignore-error';

const FRAME = { width: 800, height: 600 };

export async function lockAuthFrame(w: HostWindow): Promise<void> {
  await w.setDecorations(true);
  await w.setAlwaysOnTop(false);
  await w.setIgnoreCursorEvents(false);
  await w.setSize(FRAME);
  await w.setMinSize(FRAME);
  await w.setMaxSize(FRAME);
  await w.setResizable(false);
  // Not every window system knows a maximize switch.
  await w.setMaximizable(false).catch((error) => ignoreError('not every window system knows a maximize switch', error));
  await w.center();
}

export async function releaseAuthFrame(w: HostWindow): Promise<void> {
  await w.setMinSize(null);
  await w.setMaxSize(null);
  await w.setResizable(true);
  await w.setMaximizable(true).catch((error) => ignoreError('not every window system knows a maximize switch', error));
}

// The release of the page left last; the overlay waits for it, or its placement would be cut
// to the locked size by limits that are lifted only afterwards.
let lastRelease: Promise<void> = Promise.resolve();

/** Settles once the last locked page's release has run (failed or not). */
export function authFrameReleased(): Promise<void> {
  return lastRelease;
}

/** Locks the window while the calling page is shown (desktop shell only). */
export function useAuthFrameLock(): void {
  useEffect(() => {
    if (!inDesktopShell()) return;
    let left = false;
    let locking: Promise<void> | null = null;
    let locked: HostWindow | null = null;
    void Promise.resolve().then(() => {
      const w = currentWindow();
      if (left) return;
      locked = w;
      locking = lockAuthFrame(w).catch((error) => console.error('[AuthFrame] Failed to lock window:', error));
    });
    return () => {
      left = true;
      const w = locked;
      if (!w) return;
      // After the lock's own steps, so that none of them lands after the release.
      lastRelease = (locking ?? Promise.resolve())
        .then(() => releaseAuthFrame(w))
        .catch((error) => console.error('[AuthFrame] Failed to release locks:', error));
    };
  }, []);
}
