// One material upload: ask for a storage URL, put the bytes there, start the conversion, then
// poll the list until the new record is ready or failed. Stopping the signal (the view went
// away) ends the wait without another request or report.
import type { Material } from '@/lib/api';
import { materialsApi, uploadTarget, type MaterialsApi } from './materials-api';
import { sameId } from './selection';

export const MAX_UPLOAD_BYTES = 52428800;
export const POLL_ROUNDS = 120;
export const POLL_INTERVAL_MS = 5000;
export const ACCEPTED_EXTENSIONS = ['.pdf', '.docx', '.pptx', '.xlsx', '.hwp', '.hwpx', '.jpg', '.jpeg', '.png', '.bmp', '.tiff', '.heic'];

export type UploadStage = 'uploading' | 'converting' | 'extracting';

/** The size in MB with one decimal when the file is over the limit, else null. */
export function exceededSizeMb(bytes: number): string | null {
  return bytes > MAX_UPLOAD_BYTES ? (bytes / 1024 / 1024).toFixed(1) : null;
}

/** Why an upload ended: its first two steps failed, or the processing did (with its reason). */
export class UploadFailure extends Error {
  constructor(
    readonly step: 'upload' | 'poll',
    readonly reason: 'failed' | 'conversion' | 'timeout',
    message = '',
  ) {
    super(message);
  }
}

export class UploadCancelled extends Error {}

export interface UploadDeps {
  api?: MaterialsApi;
  /** Resolves after `ms`, or rejects with UploadCancelled once `signal` is aborted. */
  wait?: (ms: number, signal: AbortSignal) => Promise<void>;
  signal: AbortSignal;
  onStage(stage: UploadStage): void;
}

export function abortableWait(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(new UploadCancelled());
    const timer = setTimeout(() => {
      signal.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    const onAbort = () => {
      clearTimeout(timer);
      reject(new UploadCancelled());
    };
    signal.addEventListener('abort', onAbort, { once: true });
  });
}

export async function uploadMaterial(file: File, deps: UploadDeps): Promise<Material> {
  const api = deps.api ?? materialsApi;
  const wait = deps.wait ?? abortableWait;
  const live = () => {
    if (deps.signal.aborted) throw new UploadCancelled();
  };
  let target;
  try {
    deps.onStage('uploading');
    const urlAnswer = await api.uploadUrl(file.name);
    live();
    target = urlAnswer.ok ? await uploadTarget(urlAnswer) : null;
    if (!target) throw new UploadFailure('upload', 'failed', `upload URL: ${urlAnswer.status}`);
    const put = await api.putFile(target.upload_url, file);
    live();
    if (!put.ok) throw new UploadFailure('upload', 'failed', `storage: ${put.status}`);
    deps.onStage('converting');
    const converted = await api.convert({ storage_path: target.storage_path, filename: file.name, material_id: target.material_id, file_size: file.size });
    live();
    if (!converted.ok) throw new UploadFailure('upload', 'failed', `convert: ${converted.status}`);
  } catch (error) {
    if (error instanceof UploadCancelled || error instanceof UploadFailure) throw error;
    throw new UploadFailure('upload', 'failed', error instanceof Error ? error.message : String(error));
  }

  deps.onStage('extracting');
  for (let round = 0; round < POLL_ROUNDS; round++) {
    await wait(POLL_INTERVAL_MS, deps.signal);
    let materials: Material[] | null;
    try {
      materials = await api.list();
    } catch (error) {
      throw new UploadFailure('poll', 'conversion', error instanceof Error ? error.message : '');
    }
    live();
    const record = materials?.find((m) => sameId(m.id, target.material_id));
    if (record?.status === 'ready') return record;
    if (record?.status === 'error') throw new UploadFailure('poll', 'conversion', typeof record.error_message === 'string' ? record.error_message : '');
  }
  throw new UploadFailure('poll', 'timeout');
}
