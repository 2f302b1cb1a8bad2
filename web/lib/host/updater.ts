import { listenRaw } from './bridge';
import { invokeOperation } from './operations';
import { ignoreError } from '@/lib/errors/ignore-error';

/** An update as the host's self-update service reports it. */
export interface HostUpdate {
  /** The host's handle of the release, for its download and installation. */
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  /** The release notes. */
  body: string | null;
  rawJson: Record<string, unknown>;
}

/** Progress of a download, in the order the host sends it. */
export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

/** Asks the update feed; null when there is no newer release. */
export function checkUpdate(): Promise<HostUpdate | null> {
  return invokeOperation('updater', 'check') as Promise<HostUpdate | null>;
}

function progressEventName(): string {
  const id = new Uint32Array(2);
  crypto.getRandomValues(id);
  return `update-progress-${id[0].toString(36)}${id[1].toString(36)}`;
}

/**
 * Downloads, verifies and installs the release; `onEvent` receives its progress. Resolves when
 * the installation is in place, rejects with the host's message.
 */
export async function downloadAndInstallUpdate(rid: number, onEvent?: (event: DownloadEvent) => void): Promise<void> {
  const name = progressEventName();
  const unlisten = await listenRaw<DownloadEvent>(name, (e) => onEvent?.(e.payload));
  try {
    await invokeOperation('updater', 'download_and_install', { rid, onEvent: name });
  } finally {
    await unlisten().catch((error) => ignoreError('the download is over: a listener already gone needs no removal', error));
  }
}
