import { currentWindow, inDesktopShell } from '@/lib/host';
import { ignoreError } from '@/lib/errors/ignore-error';

/**
 * Asks the host to show this window. The allowed-command set refuses it, so the window really
 * appears through the host's delayed show; the request is kept for hosts that allow it.
 */
export function requestWindowShow(): void {
  if (!inDesktopShell()) return;
  currentWindow().show().catch((error) => ignoreError("the host's delayed show brings the window up", error));
}
