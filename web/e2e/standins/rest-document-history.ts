// The account's document history as the REST service keeps it: the list newest first, and the
// deletion of a document of the account (its stored log and translation rows go with it).
//   GET    /api/log/doc  {data: [{doc_num, doc_name, timestamp}]}, newest first
//   DELETE /api/log/doc  {docNum} → {status: "success"}; 404 for a number the account does not hold
import type { DocumentLogs } from './document-logs';
import type { AccountAnswer, StandInAccount, StandInDocument } from './rest-account';

function docNumOf(body: string): number | null {
  try {
    const request: unknown = JSON.parse(body);
    const docNum = request !== null && typeof request === 'object' ? (request as { docNum?: unknown }).docNum : undefined;
    const n = typeof docNum === 'string' && docNum.trim() !== '' ? Number(docNum) : docNum;
    return typeof n === 'number' && Number.isInteger(n) ? n : null;
  } catch {
    return null;
  }
}

const newestFirst = (a: StandInDocument, b: StandInDocument) => Date.parse(b.timestamp) - Date.parse(a.timestamp) || b.doc_num - a.doc_num;

export function createDocumentHistory(account: StandInAccount, logs: DocumentLogs) {
  return {
    answer(method: string, url: string, body: string): AccountAnswer | undefined {
      if (url.split('?', 1)[0] !== '/api/log/doc') return undefined;
      if (method === 'GET') return { status: 200, body: { data: account.get().documents.sort(newestFirst) } };
      if (method !== 'DELETE') return undefined;
      const docNum = docNumOf(body);
      if (docNum === null) return { status: 400, body: { message: 'docNum is required' } };
      const documents = account.get().documents;
      if (!documents.some((d) => d.doc_num === docNum)) return { status: 404, body: { message: 'no such document' } };
      account.set({ documents: documents.filter((d) => d.doc_num !== docNum) });
      logs.forget(String(docNum));
      return { status: 200, body: { status: 'success' } };
    },
  };
}
