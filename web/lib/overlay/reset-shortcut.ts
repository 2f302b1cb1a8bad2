import { useEffect } from 'react';
import { inDesktopShell } from '@/lib/host/bridge';
import * as globalShortcut from '@/lib/host/global-shortcut';
import { ignoreError } from '@/lib/errors/ignore-error';

export const RESET_SHORTCUT = 'CommandOrControl+Shift+0';

/** Raises the geometry reset whenever the system-wide shortcut is pressed (desktop shell only). */
export function useOverlayResetShortcut(): void {
  useEffect(() => {
    if (!inDesktopShell()) return;
    let mounted = true;
    let registered = false;
    void (async () => {
      try {
        // An earlier instance of the page may still hold it.
        if (await globalShortcut.isRegistered(RESET_SHORTCUT)) {
          await globalShortcut.unregister(RESET_SHORTCUT).catch((error) => ignoreError('the registration below reports a shortcut still held', error));
        }
        if (!mounted) return;
        await globalShortcut.register(RESET_SHORTCUT, (e) => {
          if (e.state === 'Pressed') window.dispatchEvent(new CustomEvent('lc-overlay-reset-geometry'));
        });
        registered = true;
        if (!mounted) {
          registered = false;
          await globalShortcut.unregister(RESET_SHORTCUT).catch((error) => ignoreError('the page has unmounted: a shortcut still held goes with its window', error));
        }
      } catch (error) {
        console.error('[ResetPos] failed to register global shortcut:', error);
      }
    })();
    return () => {
      mounted = false;
      if (registered) void globalShortcut.unregister(RESET_SHORTCUT).catch((error) => ignoreError('the page has unmounted: a shortcut still held goes with its window', error));
    };
  }, []);
}
