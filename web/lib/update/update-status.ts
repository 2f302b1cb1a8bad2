// The update flow in the forced-update dialog's terms.
import { checkAndInstallUpdate } from './update-flow';

/** A status of a running update, for the forced-update dialog's status line. */
export type UpdateStatus =
  | { kind: 'checking' }
  | { kind: 'downloading'; downloaded: number; total: number | null }
  | { kind: 'installing' }
  | { kind: 'failed'; message: string };

/** Finds, downloads and installs the update; a found release and "no update" leave the last status as it is. */
export async function installUpdateWithStatus(onStatus: (status: UpdateStatus) => void): Promise<void> {
  await checkAndInstallUpdate((report) => {
    if (report.kind === 'checking' || report.kind === 'downloading' || report.kind === 'installing') onStatus(report);
    else if (report.kind === 'error') onStatus({ kind: 'failed', message: report.message });
  });
}
