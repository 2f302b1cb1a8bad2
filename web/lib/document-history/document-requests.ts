// The document list's calls to the REST service, for the control bar's history and the documents
// sidebar. Failures are logged here and answered as values, so no caller meets an exception.
import { apiPaths, readJson, restCall, type DocumentEntry } from '@/lib/api';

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

const isEntry = (value: unknown): value is DocumentEntry =>
  value !== null && typeof value === 'object' && (typeof (value as DocumentEntry).doc_num === 'number' || typeof (value as DocumentEntry).doc_num === 'string');

/** The entries of an answer's `data`; anything that is not a list of entries gives none. */
export function entriesOf(answer: unknown): DocumentEntry[] {
  const data = answer !== null && typeof answer === 'object' ? (answer as { data?: unknown }).data : undefined;
  return Array.isArray(data) ? data.filter(isEntry) : [];
}

/**
 * The sidebar's list: a non-success answer is logged and still read for its `data`; a request
 * that fails in transit answers null, so the previous list stays.
 */
export async function fetchDocumentList(): Promise<DocumentEntry[] | null> {
  try {
    const response = await restCall(apiPaths.log.doc);
    if (!response.ok) console.error('docList error', response.status);
    return entriesOf(await readJson(response));
  } catch (error) {
    console.error('docList error', error);
    return null;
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
