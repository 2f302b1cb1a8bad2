import { describe, expect, it, vi } from 'vitest';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { signedInSuite } from '@/lib/auth/testing/signed-in-suite';
import { uiTexts } from '@/lib/i18n';
import { createSessionStore, DEFAULT_SETTINGS } from '@/lib/session/session-store';
import type { SeamContext } from '@/lib/session/seams';
import { TranscriptModel } from '@/lib/session-events/transcript-model';
import { isCompleteSentences, sentencesOf } from './sentences';
import { createSegmentTranslator } from './translate-segment';

const TRANSLATE = '/api/main/translate';
signedInSuite();

/** A model of [transcript, interpretation, timestamp] rows; `marked` rows carry their translation mark. */
function modelOf(rows: Array<[string, string, string?]>, marked: number[] = []) {
  const model = new TranscriptModel({ timestamp: () => '09 : 09', sessionId: () => 's', scheduleFrame: (f) => f() });
  rows.forEach(([text, interpretation, timestamp = '00 : 0' + model.transcriptionArray.length], i) => {
    model.transcriptionArray.push({ role: 'user', text, timestamp });
    model.interpretationArray.push({ role: 'user', text: interpretation, timestamp });
    if (marked.includes(i)) model.translatedContentRef.set(i, text);
  });
  return model;
}

function contextOf(extra: Partial<SeamContext> = {}): SeamContext {
  const store = createSessionStore({ settings: { ...DEFAULT_SETTINGS, inputLang: 'English', outputLang: '한국어' }, elapsedSeconds: 75 });
  return { store, user: null, docNum: '7', navigate: () => {}, t: (key) => uiTexts.en[key], ...extra };
}

async function translate(model: TranscriptModel, index: number, answer: FakeAnswer, ctx = contextOf()) {
  const rest = installFakeRest({ [TRANSLATE]: [answer] });
  const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {});
  await createSegmentTranslator(model)(ctx, index);
  return {
    sent: rest.to(TRANSLATE).map((r) => JSON.parse(r.body ?? 'null')),
    logged: [...errors.mock.calls, ...warnings.mock.calls].map((c) => c[0]),
    interpretations: model.interpretationArray.map((e) => e.text),
    marks: Object.fromEntries(model.translatedContentRef),
  };
}

const ok = (data: string): FakeAnswer => ({ status: 200, body: { data } });

describe('sentences', () => {
  it.each<[string, string[], boolean]>([
    ['Good morning. How are you? ', ['Good morning. ', 'How are you? '], true],
    ['Good morning. How are you?', ['Good morning. '], false],
    ['Stop! Go.\n', ['Stop! ', 'Go.\n'], true],
    ['no mark at all', [], false],
    ['Done. and a tail', ['Done. '], false],
    ['   ', [], false],
  ])('%j', (text, sentences, complete) => {
    expect(sentencesOf(text)).toEqual(sentences);
    expect(isCompleteSentences(text)).toBe(complete);
  });
});

describe('translateSegment', () => {
  it('a segment of two complete sentences sends only the second, the first in the history, and keeps the first of the interpretation', async () => {
    const model = modelOf([['Hello everyone.', '여러분 안녕하세요.'], ['Good morning. How are you? ', '좋은 아침입니다. 어떻게']]);
    const r = await translate(model, 1, ok('어떻게 지내세요?'), contextOf({ glossaryTerms: ['Vemora'] }));
    expect(r.sent).toEqual([{
      textInput: 'How are you? ',
      transHistory: [
        { role: 'user', content: 'Hello everyone.' },
        { role: 'assistant', content: '여러분 안녕하세요.' },
        { role: 'user', content: 'Good morning. ' },
        { role: 'assistant', content: '좋은 아침입니다. ' },
      ],
      inputLang: 'English', outputLang: '한국어', timestamp: '00 : 01', docNum: '7', index: 1, isPartial: false,
      glossaryTerms: ['Vemora'],
    }]);
    expect(r.interpretations[1]).toBe('좋은 아침입니다. 어떻게 지내세요?');
    expect(r.marks).toEqual({ 1: 'Good morning. How are you? ' });
  });

  // name, rows, index, what is sent, the answer, the interpretation after the merge
  it.each<[string, Array<[string, string, string?]>, number, Record<string, unknown>, string, string]>([
    ['a last sentence without its closing mark goes whole, with the two history items only',
      [['Hi.', '안녕.'], ['Good morning. How are you', 'Good morning. How are you']], 1,
      { textInput: 'Good morning. How are you', transHistory: [{ role: 'user', content: 'Hi.' }, { role: 'assistant', content: '안녕.' }] },
      '좋은 아침입니다. 어떻게 지내세요', '좋은 아침입니다. 어떻게 지내세요'],
    ['index 0 has "first chat" on both sides', [['Welcome ', ''], ['later', '']], 0,
      { textInput: 'Welcome ', transHistory: [{ role: 'user', content: 'first chat' }, { role: 'assistant', content: 'first chat' }] },
      '환영합니다', '환영합니다'],
    ['an empty previous segment counts as none', [['', ''], ['Next one', '']], 1,
      { textInput: 'Next one', transHistory: [{ role: 'user', content: 'first chat' }, { role: 'assistant', content: 'first chat' }] },
      '다음', '다음'],
    ['two sentences with an empty interpretation: no assistant item for it, the answer alone', [['One. Two. ', '']], 0,
      { textInput: 'Two. ', transHistory: [{ role: 'user', content: 'first chat' }, { role: 'assistant', content: 'first chat' }, { role: 'user', content: 'One. ' }] },
      '둘.', '둘.'],
    ['three sentences over an interpretation holding one: kept as it is, the answer appended', [['A. B. C. ', '가. ']], 0,
      { textInput: 'C. ', transHistory: [{ role: 'user', content: 'first chat' }, { role: 'assistant', content: 'first chat' },
        { role: 'user', content: 'A. B. ' }, { role: 'assistant', content: '가. ' }] },
      '다.', '가. 다.'],
  ])('%s', async (_name, rows, index, sent, answer, interpretation) => {
    const model = modelOf(rows);
    const r = await translate(model, index, ok(answer));
    expect(r.sent).toHaveLength(1);
    expect(r.sent[0]).toMatchObject(sent);
    expect(r.sent[0]).not.toHaveProperty('glossaryTerms');
    expect(r.interpretations[index]).toBe(interpretation);
    expect(r.marks).toEqual({ [index]: rows[index][0] });
  });

  it('a segment without a timestamp sends the elapsed time, and no document leaves docNum out', async () => {
    const model = modelOf([['Hello', '', '']]);
    const r = await translate(model, 0, ok('안녕'), contextOf({ docNum: null, glossaryTerms: [] }));
    expect(r.sent[0]).toMatchObject({ timestamp: '01 : 15', index: 0 });
    expect(r.sent[0]).not.toHaveProperty('docNum');
    expect(r.sent[0]).not.toHaveProperty('glossaryTerms');
  });

  it.each<[string, Array<[string, string]>, number[], number, string[]]>([
    ['already marked with this very text', [['Hello', '안녕']], [0], 0, []],
    ['an empty transcript', [['', '']], [], 0, []],
    ['an index past the interpretation list', [['Hello', '']], [], 3, []],
  ])('no request for %s', async (_name, rows, marked, index, logged) => {
    const model = modelOf(rows, marked);
    const before = structuredClone(model.interpretationArray);
    const r = await translate(model, index, ok('X'));
    expect(r.sent).toEqual([]);
    expect(model.interpretationArray).toEqual(before);
    expect(r.logged.filter((m) => !String(m).includes('범위 초과'))).toEqual(logged);
  });

  it('a transcript past the interpretation list is logged and left alone', async () => {
    const model = modelOf([['Hello', '']]);
    model.transcriptionArray.push({ role: 'user', text: 'orphan', timestamp: '' });
    const r = await translate(model, 1, ok('X'));
    expect(r.sent).toEqual([]);
    expect(r.logged).toEqual(['[Translation] interpretation 배열 인덱스 범위 초과: 1']);
  });

  it('a changed transcript is translated again although an older text was marked', async () => {
    const model = modelOf([['Hello there', 'Hello']]);
    model.translatedContentRef.set(0, 'Hello');
    const r = await translate(model, 0, ok('안녕하세요'));
    expect(r.sent.map((b) => b.textInput)).toEqual(['Hello there']);
    expect(r.marks).toEqual({ 0: 'Hello there' });
  });

  it.each<[string, FakeAnswer]>([
    ['a refused request', { status: 500, body: { message: 'busy' } }],
    ['an answer without data', { status: 200, body: { message: 'ok' } }],
    ['an answer whose data is not a text', { status: 200, body: { data: { text: 'x' } } }],
    ['an empty translation', { status: 200, body: { data: '' } }],
    ['an answer that is not JSON', { status: 200 }],
    ['a network failure', { fail: 'Failed to fetch' }],
  ])('%s leaves the segment unchanged and unmarked', async (_name, answer) => {
    const model = modelOf([['Hello', 'Hello']]);
    const r = await translate(model, 0, answer);
    expect(r.sent).toHaveLength(1);
    expect(r.interpretations).toEqual(['Hello']);
    expect(r.marks).toEqual({});
    expect(r.logged).toEqual(['[Translation] Error for segment 0:']);
  });

  it('an answer after the document was emptied changes nothing; one after segments moved lands on its own', async () => {
    const rest = installFakeRest({ [TRANSLATE]: [{ hold: true, status: 200, body: { data: '안녕' } }] });
    const ctx = contextOf();
    const emptied = modelOf([['Hello', '']]);
    const first = createSegmentTranslator(emptied)(ctx, 0);
    const moved = modelOf([['Hello', '']]);
    const second = createSegmentTranslator(moved)(ctx, 0);
    await vi.waitFor(() => expect(rest.seen).toHaveLength(2));
    emptied.reset();
    moved.restore({ transcription: [{ role: 'user', text: 'stored', timestamp: '' }], interpretation: [{ role: 'user', text: '저장', timestamp: '' }], marks: new Map([[0, 'stored']]), keys: [] });
    rest.releaseAll();
    await Promise.all([first, second]);
    expect([emptied.transcriptionArray, emptied.interpretationArray, emptied.translatedContentRef.size]).toEqual([[], [], 0]);
    expect(moved.interpretationArray.map((e) => e.text)).toEqual(['저장', '안녕']);
    expect(Object.fromEntries(moved.translatedContentRef)).toEqual({ 0: 'stored', 1: 'Hello' });
  });

  it('after the oldest segments gave way the request names the segment by its index in the document; a drop meanwhile moves the answer with it', async () => {
    const rest = installFakeRest({ [TRANSLATE]: [{ hold: true, status: 200, body: { data: '셋' } }] });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const model = new TranscriptModel({ timestamp: () => '00 : 01', sessionId: () => 's', scheduleFrame: (f) => f(), maxSegments: 3 });
    const said = (index: number, text: string) => {
      const at = model.segmentIndexFor('mic', index)!;
      model.transcriptionArray[at].text = text;
      model.changed(at);
    };
    ['one', 'two', 'three', 'four'].forEach((text, i) => said(i, text));
    expect(model.transcriptionArray.map((e) => e.text)).toEqual(['two', 'three', 'four']);
    const pending = createSegmentTranslator(model)(contextOf(), 1);
    await vi.waitFor(() => expect(rest.seen).toHaveLength(1));
    expect(JSON.parse(rest.to(TRANSLATE)[0].body ?? 'null')).toMatchObject({ textInput: 'three', index: 2 });
    said(4, 'five');
    rest.releaseAll();
    await pending;
    expect(model.interpretationArray.map((e) => e.text)).toEqual(['셋', '', '']);
    expect(Object.fromEntries(model.translatedContentRef)).toEqual({ 0: 'three' });
  });

  it('an answer for a segment whose texts were released meanwhile writes nothing', async () => {
    const rest = installFakeRest({ [TRANSLATE]: [{ hold: true, status: 200, body: { data: '안녕' } }] });
    const model = new TranscriptModel({ timestamp: () => '00 : 01', sessionId: () => 's', scheduleFrame: (f) => f(), textBudget: 30 });
    model.transcriptionArray.push({ role: 'user', text: 'Hello', timestamp: '' });
    model.interpretationArray.push({ role: 'user', text: 'Hello', timestamp: '' });
    const pending = createSegmentTranslator(model)(contextOf(), 0);
    await vi.waitFor(() => expect(rest.seen).toHaveLength(1));
    // Newer captions fill the budget.
    model.transcriptionArray.push({ role: 'user', text: 'x'.repeat(15), timestamp: '' });
    model.interpretationArray.push({ role: 'user', text: 'x'.repeat(15), timestamp: '' });
    model.changed(0);
    model.changed(1);
    expect(model.isReleased(0)).toBe(true);
    rest.releaseAll();
    await pending;
    expect([model.interpretationArray[0].text, model.translatedContentRef.has(0)]).toEqual(['', false]);
  });
});
