// The document list's calls to the REST service, for the control bar's history and the documents
// sidebar. Failures are logged here and answered as values, so no caller meets an exception.
import { apiPaths, readJson, restCall, type DocumentEntry } from '@/lib/api';
import { documentListOf } from './document-list';

/** Deletes a document; true only when the service answered success. */
export async function deleteDocument(docNum: number | string): Promise<boolean> {
  try {
    const response = await restCall(apiPaths.log.doc, 'DELETE', { docNum: Number(docNum) });
    if (!response.ok) {
      console.error('문서 삭제 실패', response.status);
      return false;
    }
    return true;
  } catch (error) {
    console.error('문서 삭제 중 오류 발생:', error);
    return false;
  }
}

export interface DocumentListRead {
  /** null: keep the list shown before. */
  entries: DocumentEntry[] | null;
  /** The list could not be read: the view says so. */
  failed: boolean;
}

/**
 * The sidebar's list: a non-success answer is logged and still read for its `data` (usually
 * none, so the list empties); an answer that is no list, or a request that fails in transit,
 * keeps the previous list. Either way the read counts as failed.
 */
export async function fetchDocumentList(): Promise<DocumentListRead> {
  try {
    const response = await restCall(apiPaths.log.doc);
    const entries = documentListOf(await readJson(response));
    if (!response.ok) {
      console.error('docList error', response.status);
      return { entries: entries ?? [], failed: true };
    }
    if (entries === null) console.error('docList error', new Error('the document list answered no list'));
    return { entries, failed: entries === null };
  } catch (error) {
    console.error('docList error', error);
    return { entries: null, failed: true };
  }
}

export interface CreditNumbers {
  minLeft?: number;
  totalCredits?: number;
}

/** The remaining and total minutes; `totalCredits` only when it is a non-zero number. */
export async function fetchCredit(): Promise<CreditNumbers | null> {
  try {
    const response = await restCall(apiPaths.user.credit);
    if (!response.ok) throw new Error(`credit answered ${response.status}`);
    const answer = (await readJson<Record<string, unknown>>(response)) ?? {};
    const numbers: CreditNumbers = {};
    if (typeof answer.minLeft === 'number' && Number.isFinite(answer.minLeft)) numbers.minLeft = answer.minLeft;
    if (typeof answer.totalCredits === 'number' && Number.isFinite(answer.totalCredits) && answer.totalCredits !== 0) numbers.totalCredits = answer.totalCredits;
    return numbers;
  } catch (error) {
    console.error('사용자 크레딧 정보 가져오기 중 오류가 발생했습니다:', error);
    return null;
  }
}
