import { currentWindow, inDesktopShell } from '@/lib/host';

/**
 * Asks the host to show this window. The allowed-command set refuses it, so the window really
 * appears through the host's delayed show; the request is kept for hosts that allow it.
 */
export function requestWindowShow(): void {
  if (!inDesktopShell()) return;
  currentWindow().show().catch(() => {});
}
