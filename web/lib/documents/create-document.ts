// A Start from "/": a new document for the recording, then the recording route, where the
// session starts by itself (the engine has set the auto-start mark).
import { apiPaths, readJson, restCall, type CreateDocumentAnswer } from '@/lib/api';
import type { Translate } from '@/lib/i18n';
import { StartFetchError } from '@/lib/media-server/start-fetch-error';
import { recordRouteUrl, type NewRecordingRequest } from '@/lib/session/seams';

export const UNTITLED = 'Untitled';

export interface StartFailure {
  title: string;
  message: string;
}

export interface CreateDocumentOptions {
  /** The title typed so far; empty names the document "Untitled". */
  title: string;
  start: NewRecordingRequest;
  navigate(url: string): void;
  t: Translate;
  /** The engine's mapping of start errors; null leaves the generic texts. */
  mapStartError(error: unknown, t: Translate): StartFailure | null;
  /** The desktop shell's error dialog, or the page's alert in a browser. */
  showStartFailure(failure: StartFailure): void;
}

function docNumOf(body: CreateDocumentAnswer | null): string | number {
  const docNum = body?.data?.doc_num as unknown;
  if ((typeof docNum === 'number' && Number.isFinite(docNum)) || (typeof docNum === 'string' && docNum !== '')) return docNum;
  throw new Error('create document failed: the answer has no doc_num');
}

/** True once the route is on its way; false when the document could not be made (the failure is shown). */
export async function createDocumentAndRecord(options: CreateDocumentOptions): Promise<boolean> {
  const { t } = options;
  try {
    const docName = options.title !== '' ? options.title : UNTITLED;
    const response = await restCall(apiPaths.log.doc, 'POST', { docName });
    if (!response.ok) throw new StartFetchError(`create document failed (${response.status})`, response.status);
    const docNum = docNumOf(await readJson<CreateDocumentAnswer>(response));
    options.navigate(recordRouteUrl(options.start, docNum));
    return true;
  } catch (error) {
    console.error('create document error:', error);
    const message = error instanceof Error && error.message ? error.message : t('lcUnknownError');
    options.showStartFailure(
      options.mapStartError(error, t) ?? { title: t('lcRecordingStartFailedTitle'), message: t('lcConnectionError') + message },
    );
    return false;
  }
}
