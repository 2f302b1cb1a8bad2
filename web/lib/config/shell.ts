// Where the page runs. The bridge object is the only test of the desktop shell. On this Linux
// host the shell's adapters stand in for the Windows components, so the Windows-app test holds
// inside the shell here too (the bridge announces the host's OS as "linux").
import { hostOs, inDesktopShell, invokeCommand } from '@/lib/host';
import { appRoutes, authWebBase } from './app-config';

export { inDesktopShell };

function platformContains(word: string): boolean {
  return typeof navigator !== 'undefined' && (navigator.platform ?? '').toLowerCase().includes(word);
}

export function isWindowsApp(): boolean {
  return inDesktopShell() && (platformContains('win') || hostOs() === 'linux');
}

export function isMacApp(): boolean {
  return inDesktopShell() && platformContains('mac');
}

export function isDesktopApp(): boolean {
  return isWindowsApp() || isMacApp();
}

export const IOS_DEVICE_PATTERN = /iPhone|iPad|iPod/;

/** A browser on an iPhone, iPad or iPod. */
export function isIOSBrowser(): boolean {
  return typeof navigator !== 'undefined' && IOS_DEVICE_PATTERN.test(navigator.userAgent);
}

/** Where a signed-out user goes: the login page in the shell, the landing page in a browser. */
export function notLoggedInRoute(): string {
  return inDesktopShell() ? appRoutes.login : appRoutes.landing;
}

export function openBillingPage(): Promise<null> {
  return invokeCommand('open_external_url', { url: `${authWebBase}/app?openBilling=1` });
}
