'use client';

import { usePathname } from 'next/navigation';
import { useEffect } from 'react';
import { inDesktopShell } from '@/lib/host';
import { requestWindowShow } from '@/lib/window/show-window';

// The overlay routes show the window themselves once they are placed.
const OVERLAY_PATHS = new Set(['/', '/r']);
const LATE_SHOW_MS = 3000;

export function ShowWindowOnMount() {
  const pathname = usePathname();
  useEffect(() => {
    if (!inDesktopShell()) return;
    let frame = 0;
    if (!OVERLAY_PATHS.has(pathname)) {
      // Two frames: the first paint of the route is done.
      frame = requestAnimationFrame(() => {
        frame = requestAnimationFrame(() => {
          frame = 0;
          requestWindowShow();
        });
      });
    }
    const timer = setTimeout(requestWindowShow, LATE_SHOW_MS);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [pathname]);
  return null;
}
