import { describe, expect, it, vi } from 'vitest';
import { signedInSuite } from '@/lib/auth/testing/signed-in-suite';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import type { DocumentEntry } from '@/lib/api';
import { createDocumentActions } from './document-actions';
import { historyTime, sidebarDate } from './document-dates';
import { documentListOf, MAX_LISTED_DOCUMENTS } from './document-list';
import { deleteDocument, fetchCredit, fetchDocumentList } from './document-requests';

const DOC = '/api/log/doc';
const CREDIT = '/api/user/credit';
signedInSuite();

const entry = (doc_num: number, doc_name = `Doc ${doc_num}`): DocumentEntry => ({ doc_num, doc_name, timestamp: '2026-03-04T05:06:00Z' });

describe('deleting a document', () => {
  it.each<[string, FakeAnswer, boolean, string[]]>([
    ['success', { status: 200, body: { status: 'success' } }, true, []],
    ['refused by the service', { status: 403, body: { message: 'not yours' } }, false, ['문서 삭제 실패']],
    ['lost in transit', { fail: 'Failed to fetch' }, false, ['문서 삭제 중 오류 발생:']],
  ])('%s', async (_name, answer, deleted, logs) => {
    const rest = installFakeRest({ [DOC]: [answer] });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await deleteDocument('12')).toBe(deleted);
    expect(rest.to(DOC).map((r) => `${r.method} ${r.body}`)).toEqual(['DELETE {"docNum":12}']);
    expect(errors.mock.calls.map((c) => c[0])).toEqual(logs);
  });
});

const HTML = '<!doctype html><html><body>502 Bad Gateway</body></html>';

describe("the sidebar's list and credit", () => {
  it.each<[string, FakeAnswer, DocumentEntry[] | null, boolean, string[]]>([
    ['a list', { status: 200, body: { data: [entry(2), entry(1)] } }, [entry(2), entry(1)], false, []],
    ['an empty list', { status: 200, body: { data: [] } }, [], false, []],
    ['a refusal still reads its data', { status: 500, body: { data: [entry(3)] } }, [entry(3)], true, ['docList error']],
    ['a refusal without data empties the list', { status: 500, body: { message: 'down' } }, [], true, ['docList error']],
    ['a refusal of HTML empties the list', { status: 502, raw: HTML }, [], true, ['docList error']],
    ['an HTML page keeps the previous list', { status: 200, raw: HTML }, null, true, ['docList error']],
    ['data that is no list keeps the previous list', { status: 200, body: { data: { doc_num: 1 } } }, null, true, ['docList error']],
    ['an answer that is a list itself', { status: 200, body: [entry(1)] }, null, true, ['docList error']],
    ['entries without a number are dropped, names and times of another type are empty',
      { status: 200, body: { data: [null, 'x', { doc_name: 'n' }, { doc_num: {} }, { doc_num: 5, doc_name: { b: 1 }, timestamp: 7 }, entry(4)] } },
      [{ doc_num: 5, doc_name: '', timestamp: '' }, entry(4)], false, []],
    ['a failure in transit keeps the previous list', { fail: 'Failed to fetch' }, null, true, ['docList error']],
  ])('%s', async (_name, answer, entries, failed, logs) => {
    installFakeRest({ [DOC]: [answer] });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await fetchDocumentList()).toEqual({ entries, failed });
    expect(errors.mock.calls.map((c) => c[0])).toEqual(logs);
  });

  it.each<[string, FakeAnswer, unknown]>([
    ['both numbers', { status: 200, body: { minLeft: 42, totalCredits: 600, plan: 'x' } }, { minLeft: 42, totalCredits: 600 }],
    ['a zero total is not taken', { status: 200, body: { minLeft: 5, totalCredits: 0 } }, { minLeft: 5 }],
    ['texts are not numbers', { status: 200, body: { minLeft: '5', totalCredits: '9' } }, {}],
    ['a refusal', { status: 401 }, null],
    ['in transit', { fail: 'Failed to fetch' }, null],
  ])('credit: %s', async (_name, answer, numbers) => {
    installFakeRest({ [CREDIT]: [answer] });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(await fetchCredit()).toEqual(numbers);
    expect(errors.mock.calls.map((c) => c[0])).toEqual(numbers === null ? ['사용자 크레딧 정보 가져오기 중 오류가 발생했습니다:'] : []);
  });
});

describe('the dates of a document', () => {
  it.each([
    [new Date(2026, 0, 5, 9, 7).toISOString(), '2026-01-05 09:07', 'Jan 5, 2026'],
    [new Date(2025, 11, 31, 23, 59).getTime(), '2025-12-31 23:59', 'Dec 31, 2025'],
    ['not a date', '', ''],
    [null, '', ''],
  ])('%s', (timestamp, history, sidebar) => {
    expect(historyTime(timestamp)).toBe(history);
    expect(sidebarDate(timestamp)).toBe(sidebar);
  });
});

describe("the session's document actions", () => {
  function setUp(options: { open?: string | null; recording?: boolean; deleted?: boolean; release?: () => Promise<void> } = {}) {
    let list = [entry(3), entry(2), entry(1)];
    const steps: string[] = [];
    const actions = createDocumentActions({
      openDocNum: () => options.open ?? null,
      isRecording: () => options.recording ?? false,
      navigate: (url) => steps.push(`go ${url}`),
      releaseSession: options.release ?? (async () => void steps.push('release')),
      list: () => list,
      setList: (entries) => void (list = entries),
      deleteFailed: () => steps.push('told the user'),
      remove: async (n) => {
        steps.push(`delete ${n}`);
        return options.deleted ?? true;
      },
    });
    return { actions, steps, list: () => list.map((e) => e.doc_num) };
  }

  it.each([
    ['another document opens it', { open: '3' }, 2, ['go /r?doc_num=2']],
    ['the open one changes nothing', { open: '2' }, 2, []],
    ['nothing while recording', { open: '3', recording: true }, 2, []],
  ])('select: %s', (_name, options, docNum, steps) => {
    const s = setUp(options);
    s.actions.select(docNum);
    expect(s.steps).toEqual(steps);
  });

  it.each([
    ['another document only leaves the list', { open: '3' }, 2, true, [3, 1], ['delete 2']],
    ['the open document also starts a new flow', { open: '2' }, 2, true, [3, 1], ['delete 2', 'release', 'go /']],
    ['a refusal keeps the list and tells the user', { open: '2', deleted: false }, 2, false, [3, 2, 1], ['delete 2', 'told the user']],
    ['the open document is not deleted while recording', { open: '2', recording: true }, 2, false, [3, 2, 1], []],
    ['another document may go while recording', { open: '3', recording: true }, 1, true, [3, 2], ['delete 1']],
  ])('delete: %s', async (_name, options, docNum, result, list, steps) => {
    const s = setUp(options);
    expect(await s.actions.remove(docNum)).toBe(result);
    expect(s.list()).toEqual(list);
    expect(s.steps).toEqual(steps);
  });

  it('a new flow goes to "/" even when the cleanup fails', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const s = setUp({ release: async () => Promise.reject(new Error('pc')) });
    await s.actions.startNewFlow();
    expect(s.steps).toEqual(['go /']);
    expect(errors.mock.calls[0][0]).toBe('[NewFlow] cleanup error:');
  });
});

describe('the bound on one answer', () => {
  const many = (n: number) => ({ data: Array.from({ length: n }, (_, i) => entry(i + 1)) });

  it('takes the first entries up to the bound, in the answer\'s order, and the open document when it lies further on', () => {
    const answer = many(3 * MAX_LISTED_DOCUMENTS);
    const taken = documentListOf(answer)!;
    expect([taken.length, taken[0].doc_num, taken.at(-1)!.doc_num]).toEqual([MAX_LISTED_DOCUMENTS, 1, MAX_LISTED_DOCUMENTS]);
    const open = String(2 * MAX_LISTED_DOCUMENTS + 7);
    const withOpen = documentListOf(answer, open)!;
    expect([withOpen.length, withOpen.at(-1)]).toEqual([MAX_LISTED_DOCUMENTS + 1, entry(Number(open))]);
    // An open document among the first is not taken twice; one the answer lacks adds nothing.
    expect(documentListOf(answer, '3')!.length).toBe(MAX_LISTED_DOCUMENTS);
    expect(documentListOf(answer, '999999')!.length).toBe(MAX_LISTED_DOCUMENTS);
  });

  it('counts only the entries it keeps', () => {
    const data = [...Array.from({ length: MAX_LISTED_DOCUMENTS }, () => null), entry(1)];
    expect(documentListOf({ data })).toEqual([entry(1)]);
  });
});
