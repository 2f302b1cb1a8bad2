// The page's side of the self-update: the host's service does the network, signature and
// installation work; these functions drive it and turn its progress into status reports.
import { inDesktopShell } from '@/lib/host/bridge';
import { hostApp } from '@/lib/host/app';
import { relaunch } from '@/lib/host/process';
import { checkUpdate, downloadAndInstallUpdate, type HostUpdate } from '@/lib/host/updater';

export type UpdateReport =
  | { kind: 'checking' }
  | { kind: 'available'; version: string; notes: string | null }
  | { kind: 'downloading'; downloaded: number; total: number | null }
  | { kind: 'installing' }
  | { kind: 'up-to-date' }
  | { kind: 'error'; message: string };

export type UpdateStatusCallback = (report: UpdateReport) => void;
export type InstallResult = 'installed' | 'up-to-date' | 'error';

/** The update a start-up check found, as the host reported it; its caller keeps it to install. */
export interface PendingUpdate {
  rid: number;
  version: string;
  notes: string | null;
  date: string | null;
  currentVersion: string;
  rawJson: Record<string, unknown>;
}

export const NO_PENDING_UPDATE = 'no pending update';

function pendingOf(update: HostUpdate): PendingUpdate {
  return {
    rid: update.rid,
    version: update.version,
    notes: update.body ?? null,
    date: update.date ?? null,
    currentVersion: update.currentVersion,
    rawJson: update.rawJson,
  };
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && 'message' in error) return String((error as { message: unknown }).message);
  return String(error);
}

/** The application's version, or null outside the desktop shell or when the host cannot say. */
export async function getAppVersion(): Promise<string | null> {
  if (!inDesktopShell()) return null;
  try {
    return await hostApp.version();
  } catch {
    return null;
  }
}

/** Asks for an update: the one found, or null when there is none or the check failed. */
export async function checkForUpdateOnStart(): Promise<PendingUpdate | null> {
  if (!inDesktopShell()) return null;
  try {
    const update = await checkUpdate();
    return update ? pendingOf(update) : null;
  } catch {
    return null;
  }
}

async function install(update: PendingUpdate, onStatus?: UpdateStatusCallback): Promise<InstallResult> {
  try {
    let downloaded = 0;
    let total: number | null = null;
    await downloadAndInstallUpdate(update.rid, (event) => {
      switch (event.event) {
        case 'Started':
          total = event.data?.contentLength ?? null;
          downloaded = 0;
          onStatus?.({ kind: 'downloading', downloaded, total });
          break;
        case 'Progress':
          downloaded += event.data.chunkLength;
          onStatus?.({ kind: 'downloading', downloaded, total });
          break;
        case 'Finished':
          onStatus?.({ kind: 'installing' });
          break;
      }
    });
    await relaunch();
    return 'installed';
  } catch (error) {
    onStatus?.({ kind: 'error', message: messageOf(error) });
    return 'error';
  }
}

/** Installs the update a start-up check found, then restarts the application. */
export async function installPendingUpdate(update: PendingUpdate | null, onStatus?: UpdateStatusCallback): Promise<InstallResult> {
  if (!inDesktopShell() || !update) {
    onStatus?.({ kind: 'error', message: NO_PENDING_UPDATE });
    return 'error';
  }
  onStatus?.({ kind: 'available', version: update.version, notes: update.notes });
  return install(update, onStatus);
}

/** Checks and, when there is an update, installs it at once. */
export async function checkAndInstallUpdate(onStatus?: UpdateStatusCallback): Promise<InstallResult> {
  if (!inDesktopShell()) {
    onStatus?.({ kind: 'up-to-date' });
    return 'up-to-date';
  }
  onStatus?.({ kind: 'checking' });
  let found: HostUpdate | null;
  try {
    found = await checkUpdate();
  } catch (error) {
    onStatus?.({ kind: 'error', message: messageOf(error) });
    return 'error';
  }
  if (!found) {
    onStatus?.({ kind: 'up-to-date' });
    return 'up-to-date';
  }
  const update = pendingOf(found);
  onStatus?.({ kind: 'available', version: update.version, notes: update.notes });
  return install(update, onStatus);
}
