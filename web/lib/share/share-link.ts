// The link a share hands out: the viewer's route with the share code only. The access password
// never travels in it; the dialog shows it for the user to pass on.
import { appConfig } from '@/lib/config/app-config';
import { inDesktopShell } from '@/lib/config/shell';

export const SHARE_ROUTE = '/share';

/** {base}/share?code={code}, the code percent-encoded as a query value. */
export function shareLink(base: string, shareCode: string): string {
  const query = new URLSearchParams({ code: shareCode });
  return `${base.replace(/\/+$/, '')}${SHARE_ROUTE}?${query.toString()}`;
}

/** The product website inside the desktop shell (the page's own origin is the program's scheme), else the page's origin. */
export function shareLinkBase(): string {
  return inDesktopShell() ? appConfig.authWebBase : window.location.origin;
}
