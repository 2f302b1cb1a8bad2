import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { signedInSuite } from '@/lib/auth/testing/signed-in-suite';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { uiTexts, type Translate } from '@/lib/i18n';
import { createDocumentAndRecord, type StartFailure } from './create-document';
import { DOC_LIST_UPDATE_EVENT } from './doc-list-update-event';
import { useDocumentTitle } from './use-document-title';

const DOC = '/api/log/doc';
const TITLE = '/api/log/doc/log';
const GENERATE = '/api/main/generate-title';
const t: Translate = (key) => uiTexts.en[key];

const suite = signedInSuite(DOC_LIST_UPDATE_EVENT);

describe('a Start from "/" creates the document and moves to the recording route', () => {
  const start = { mode: 'offline' as const, inputLang: '한국어', outputLang: 'English', enableTTS: true, deviceId: null as string | null };

  async function run(answer: FakeAnswer, title = '', extra: Partial<typeof start> = {}) {
    const rest = installFakeRest({ [DOC]: [answer] });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const steps: string[] = [];
    const failures: StartFailure[] = [];
    const ok = await createDocumentAndRecord({
      title,
      start: { ...start, ...extra },
      navigate: (url) => steps.push(url),
      t,
      mapStartError: (error) =>
        (error as { statusCode?: number }).statusCode === 503 ? { title: 'mapped', message: 'busy' } : null,
      showStartFailure: (f) => failures.push(f),
    });
    return { ok, steps, failures, bodies: rest.to(DOC).map((r) => `${r.method} ${r.body}`) };
  }

  it.each([
    ['an empty title names it "Untitled"', '', {}, '{"docName":"Untitled"}',
      '/r?doc_num=7&mode=offline&rec=true&inputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&outputLang=English&enableTTS=true'],
    ['a typed title and the selected microphone', 'Seminar', { deviceId: 'mic/1 a', enableTTS: false }, '{"docName":"Seminar"}',
      '/r?doc_num=7&mode=offline&rec=true&inputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&outputLang=English&enableTTS=false&deviceId=mic%2F1+a'],
  ])('%s', async (_name, title, extra, body, url) => {
    const r = await run({ status: 200, body: { data: { doc_num: 7 } } }, title, extra);
    expect(r).toEqual({ ok: true, steps: [url], failures: [], bodies: [`POST ${body}`] });
  });

  it.each<[string, FakeAnswer, StartFailure]>([
    ['a refusal', { status: 400, body: { message: 'bad' } },
      { title: 'Cannot start recording', message: 'An error occurred while connecting: create document failed (400)' }],
    ['a mapped status', { status: 503 }, { title: 'mapped', message: 'busy' }],
    ['an answer without a document number', { status: 200, body: { data: {} } },
      { title: 'Cannot start recording', message: 'An error occurred while connecting: create document failed: the answer has no doc_num' }],
    ['an answer that is not JSON', { status: 200 },
      { title: 'Cannot start recording', message: 'An error occurred while connecting: create document failed: the answer has no doc_num' }],
  ])('%s shows the start failure and starts nothing', async (_name, answer, failure) => {
    const r = await run(answer);
    expect(r.ok).toBe(false);
    expect(r.steps).toEqual([]);
    expect(r.failures).toEqual([failure]);
  });
});

describe('the document title', () => {
  const entry = (doc_num: number, doc_name: string) => ({ doc_num, doc_name, timestamp: '2026-03-04T05:06:00' });
  const segment = (text: string) => ({ text });

  function mount(docNum: string | undefined, script: Record<string, FakeAnswer[]>) {
    const rest = installFakeRest({ [TITLE]: [{ status: 200 }], ...script });
    const view = renderHook(
      (p: { transcripts: Array<{ text: string }>; version: number; doc?: string }) =>
        useDocumentTitle({ docNum: p.doc ?? docNum, transcriptionArray: p.transcripts, interpretationVersion: p.version, outputLang: 'English' }),
      { initialProps: { transcripts: [] as Array<{ text: string }>, version: 0 } as { transcripts: Array<{ text: string }>; version: number; doc?: string } },
    );
    const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
    const saves = () => rest.to(TITLE).map((r) => r.body);
    return { rest, view, wait, saves };
  }

  it('"Untitled" is replaced after the second segment by a generated title, saved 500 ms later', async () => {
    const { rest, view, wait, saves } = mount('7', { [GENERATE]: [{ status: 200, body: { data: { title: 'Cell biology' } } }] });
    act(() => view.result.current.applyDocumentList([entry(6, 'Other'), entry(7, 'Untitled')]));
    expect(view.result.current.startTime).toBe('2026/03/04 05:06');
    await wait(500);
    expect(saves()).toEqual(['{"transcriptionTitle":"Untitled","docNum":"7"}']);

    view.rerender({ transcripts: [segment(' Cells divide. ')], version: 1 });
    await wait(0);
    expect(rest.to(GENERATE)).toHaveLength(0);
    view.rerender({ transcripts: [segment(' Cells divide. '), segment('Mitosis ')], version: 2 });
    await wait(0);
    expect(rest.to(GENERATE).map((r) => r.body)).toEqual(['{"text":"Cells divide. Mitosis","outputLang":"English"}']);
    expect(view.result.current.title).toBe('Cell biology');
    await wait(499);
    expect(saves()).toHaveLength(1);
    await wait(1);
    expect(saves()).toEqual(['{"transcriptionTitle":"Untitled","docNum":"7"}', '{"transcriptionTitle":"Cell biology","docNum":"7"}']);
    expect(suite.events).toEqual([{ docNum: '7', title: 'Untitled' }, { docNum: '7', title: 'Cell biology' }]);
  });

  it.each([
    ['a typed title', 'Seminar', [segment('a'), segment('b')]],
    ['three segments', 'Untitled', [segment('a'), segment('b'), segment('c')]],
    ['two empty segments', 'Untitled', [segment(' '), segment('')]],
  ])('no title is generated for %s', async (_name, title, transcripts) => {
    const { rest, view, wait } = mount('7', { [GENERATE]: [{ status: 200, body: { data: { title: 'X' } } }] });
    act(() => view.result.current.setTitle(title));
    view.rerender({ transcripts, version: 1 });
    await wait(600);
    expect(rest.to(GENERATE)).toHaveLength(0);
    expect(view.result.current.title).toBe(title);
  });

  it('a title typed quickly is saved once, as it stands 500 ms after the last keystroke', async () => {
    const { view, wait, saves } = mount('7', {});
    for (const text of ['L', 'Le', 'Lec', 'Lect']) {
      act(() => view.result.current.setTitle(text));
      await wait(300);
    }
    expect(saves()).toEqual([]);
    await wait(200);
    expect(saves()).toEqual(['{"transcriptionTitle":"Lect","docNum":"7"}']);
    await wait(2000);
    expect(saves()).toHaveLength(1);
  });

  it('a title still waiting when another document opens is saved to its own document', async () => {
    const { view, wait, saves } = mount('3', {});
    act(() => view.result.current.applyDocumentList([entry(2, 'Middle talk'), entry(3, 'Newest talk')]));
    await wait(200);
    view.rerender({ transcripts: [], version: 0, doc: '2' });
    await wait(400);
    expect(saves()).toEqual(['{"transcriptionTitle":"Newest talk","docNum":"3"}']);
  });

  it('a generated title that arrives after the user typed one is dropped', async () => {
    const { rest, view, wait, saves } = mount('7', { [GENERATE]: [{ hold: true, status: 200, body: { data: { title: 'Generated' } } }] });
    act(() => view.result.current.setTitle('Untitled'));
    view.rerender({ transcripts: [segment('a'), segment('b')], version: 2 });
    await wait(0);
    act(() => view.result.current.setTitle('Mine'));
    rest.releaseAll();
    await wait(600);
    expect(view.result.current.title).toBe('Mine');
    expect(saves()).toEqual(['{"transcriptionTitle":"Mine","docNum":"7"}']);
  });

  it.each<[string, string | undefined, FakeAnswer, string[], unknown[]]>([
    ['no document open: nothing saved', undefined, { status: 200 }, [], []],
    ['a refused save only logs', '7', { status: 500 }, ['제목 업데이트 중 오류가 발생했습니다.'], []],
    ['a failed save only logs', '7', { fail: 'Failed to fetch' }, ['제목 업데이트 중 오류가 발생했습니다:'], []],
  ])('%s', async (_name, docNum, answer, logged, updates) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { view, wait } = mount(docNum, { [TITLE]: [answer] });
    act(() => view.result.current.setTitle('T'));
    await wait(500);
    expect(errors.mock.calls.map((c) => c[0])).toEqual(logged);
    expect(suite.events).toEqual(updates);
  });

  it('a document missing from the list gives an empty title and no start time', () => {
    const { view } = mount('9', {});
    act(() => view.result.current.setTitle('Before'));
    act(() => view.result.current.applyDocumentList([entry(7, 'Seven')]));
    expect(view.result.current).toMatchObject({ title: '', startTime: undefined });
  });
});
