// Fullscreen mode's switch-on: the virtual display's driver (installed after asking), then its
// monitor plugged in and moved off the user's screens. A failure only logs and turns the mode off.
import { errorText, type DialogPort, type TextLookup, type VirtualDisplayPort } from './device-ports';
import { reportVirtualDisplayReady } from './virtual-display-ready';

export interface VirtualDisplaySetUpDeps {
  display: VirtualDisplayPort;
  dialogs: Pick<DialogPort, 'ask'>;
  t: TextLookup;
  turnFullscreenOff(): void;
  log?: (message: string, error: unknown) => void;
}

/**
 * A plug-in refused because the connector already has its monitor leaves that monitor in place,
 * so the flow goes on: the refusal names the state ("exists") or is the Win32 code the display
 * driver answers for it, ERROR_ALREADY_EXISTS (183).
 */
export function isAlreadyPluggedIn(error: unknown): boolean {
  const text = errorText(error);
  return /EXISTS|exists/.test(text) || /WIN32_ERROR\(183\)/.test(text);
}

/** Runs the switch-on; once `signal` is aborted it makes no further calls and changes nothing. */
export async function setUpVirtualDisplay(deps: VirtualDisplaySetUpDeps, signal: AbortSignal): Promise<void> {
  const { display, t } = deps;
  try {
    const installed = await display.isInstalled();
    if (signal.aborted) return;
    if (installed !== true) {
      const install = await deps.dialogs.ask({
        text: t('lcVirtualDisplayNotInstalled'), title: t('lcFullscreenMode'), kind: 'info',
        okLabel: t('lcInstall'), cancelLabel: t('lcCancel'),
      });
      if (signal.aborted) return;
      if (!install) {
        deps.turnFullscreenOff();
        return;
      }
      await display.install();
      if (signal.aborted) return;
    }
    try {
      await display.plugIn(0, 0);
    } catch (error) {
      if (!isAlreadyPluggedIn(error)) throw error;
    }
    if (signal.aborted) return;
    await display.moveOffscreen();
    if (!signal.aborted) reportVirtualDisplayReady();
  } catch (error) {
    if (signal.aborted) return;
    (deps.log ?? ((m, e) => console.error(m, e)))('[Fullscreen] virtual display setup failed:', error);
    deps.turnFullscreenOff();
  }
}
