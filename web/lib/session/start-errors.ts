// The one place where a failed start's error becomes the text the user sees.
import type { Translate } from '@/lib/i18n/LanguageProvider';
import type { DialogText, SessionSettings } from './types';

function statusCodeOf(error: unknown): number | undefined {
  const code = (error as { statusCode?: unknown } | null)?.statusCode;
  return typeof code === 'number' ? code : undefined;
}

function nameOf(error: unknown): string {
  const name = (error as { name?: unknown } | null)?.name;
  return typeof name === 'string' ? name : '';
}

function messageOf(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : '';
}

/** Network and HTTP failures of the start's requests; null for anything else. */
export function mapStartError(error: unknown, t: Translate): DialogText | null {
  const name = nameOf(error);
  if ((name === 'TypeError' && /failed to fetch|load failed|networkerror/i.test(messageOf(error))) || name === 'AbortError') {
    return { title: t('lcNetworkOfflineTitle'), message: t('lcNetworkOffline') };
  }
  const status = statusCodeOf(error);
  if (status === undefined) return null;
  if (status >= 500) {
    return { title: t('lcServerConnectFailedTitle'), message: t(status === 503 ? 'lcServerBusy' : 'lcServerError') };
  }
  if (status >= 400) {
    const key = status === 429 ? 'lcSessionRateLimit' : status === 401 || status === 403 ? 'lcSessionForbidden' : 'lcSessionError';
    return { title: t('lcServerConnectFailedTitle'), message: t(key) };
  }
  return null;
}

export type StartFailureOutcome = { kind: 'dialog'; dialog: DialogText } | { kind: 'forced-update' };

/** What a failed start shows: a titled message, or (for 426) the forced-update dialog. */
export function startFailureOutcome(error: unknown, t: Translate, mode: SessionSettings['mode']): StartFailureOutcome {
  const message = messageOf(error);
  let title = t('lcRecordingStartFailedTitle');
  let text = t('lcConnectionError') + (message || t('lcUnknownError'));
  const dialog = () => ({ kind: 'dialog' as const, dialog: { title, message: text } });

  switch (message) {
    case 'PERMISSION_DENIED':
      text = t(mode === 'online' ? 'lcScreenShare' : 'lcMicrophone') + t('lcPermissionDeniedMessage');
      return dialog();
    case 'DEVICE_NOT_FOUND':
    case 'MIC_BOOTSTRAP_MISSING':
    case 'MIC_TRACK_MISSING':
      text = t('lcMicConnectFailed');
      return dialog();
    case 'DEVICE_IN_USE':
      text = t('lcMicInUse');
      return dialog();
    case 'DESKTOP_CAPTURE_FAILED':
    case 'DESKTOP_TRACK_MISSING':
      text = t('lcDesktopConnectFailed');
      return dialog();
    case 'ICE connection timeout':
    case 'Desktop ICE connection timeout':
      title = t('lcServerConnectFailedTitle');
      text = t('lcIceTimeout');
      return dialog();
  }
  if (statusCodeOf(error) === 426) return { kind: 'forced-update' };
  const mapped = mapStartError(error, t);
  if (mapped) return { kind: 'dialog', dialog: mapped };
  if (message.startsWith('Desktop ')) text = t('lcDesktopConnectFailed');
  return dialog();
}
