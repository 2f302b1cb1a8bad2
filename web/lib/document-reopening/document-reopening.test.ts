import { describe, expect, it, vi } from 'vitest';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { signedInSuite } from '@/lib/auth/testing/signed-in-suite';
import { codeOfLanguage } from '@/lib/interpretation/languages';
import { translationColumnFor } from '@/lib/interpretation/translation-columns';
import { createSessionStore, DEFAULT_SETTINGS } from '@/lib/session/session-store';
import { createSessionEventHandler } from '@/lib/session-events/session-event-handler';
import { MAX_TRANSCRIPT_SEGMENTS, TranscriptModel } from '@/lib/session-events/transcript-model';
import { createDocumentLoader } from './document-loader';
import { segmentsFromTranslationRows, storedLogOf } from './stored-segments';

signedInSuite();
const LIST = '/api/log/doc';
const logOf = (n: string) => `/api/log/doc/log?docNum=${n}`;
const rowsOf = (n: string) => `/api/log/doc/translations?docNum=${n}`;

function setup(script: Record<string, FakeAnswer[]>, languages = { inputLang: 'English', outputLang: '한국어' }) {
  const rest = installFakeRest({ [LIST]: [{ status: 200, body: { data: [{ doc_num: 7, doc_name: 'Seminar', timestamp: '2026-01-05T09:00:00Z' }] } }], ...script });
  const recording = { sessionId: 'live' };
  const model = new TranscriptModel({ timestamp: () => '00 : 01', sessionId: () => recording.sessionId, scheduleFrame: (f) => f() });
  const store = createSessionStore({ settings: { ...DEFAULT_SETTINGS, ...languages }, elapsedSeconds: 0 });
  store.setActions({ ...store.actions, updateSettings: (change) => store.set({ settings: { ...store.get().settings, ...change } }) });
  const lists: unknown[] = [];
  const loader = createDocumentLoader({ model, store, languageCode: codeOfLanguage, onDocumentList: (entries) => lists.push(entries) });
  const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
  const logged = () => errors.mock.calls.map((c) => c[0]);
  const view = () => model.transcriptionArray.map((t, i) => [t.source, t.text, model.interpretationArray[i]?.text, model.interpretationArray[i]?.lang]);
  return { rest, model, store, loader, lists, logged, view, recording };
}

const storedLog = (log_data: unknown): FakeAnswer => ({ status: 200, body: { status: 'success', data: [{ log_data }] } });
const HTML = '<!doctype html><html><body>502 Bad Gateway</body></html>';
const entry = (text: string, extra: Record<string, unknown> = {}) => ({ role: 'user', text, timestamp: '00 : 05', ...extra });

describe('reopening a document with a stored log', () => {
  it('refills the model, its keys, marks, time and languages, shows the panel, and asks for no translation rows', async () => {
    const { rest, model, store, loader, lists, view } = setup({
      [logOf('7')]: [storedLog({
        transcription: [entry('Hello', { contentIndex: 0, source: 'mic', lang: 'en' }), entry('Same'), entry('From the speakers', { contentIndex: 0, source: 'desktop' })],
        interpretation: [entry('안녕하세요', { lang: 'ko' }), entry('Same'), entry('스피커에서')],
        elapsedTime: 125, selectedLang: '日本語', inputLang: 'Español',
      })],
    });
    model.segmentIndexFor('mic', 9);
    store.set({ elapsedSeconds: 0, isTranscriptVisible: true });
    const opened = loader.open('7');
    // Emptied at once, the panel hidden until something is loaded.
    expect([model.transcriptionArray.length, store.get().isTranscriptVisible]).toEqual([0, false]);
    await opened;
    expect(view()).toEqual([
      ['mic', 'Hello', '안녕하세요', 'ko'], [undefined, 'Same', 'Same', undefined], ['desktop', 'From the speakers', '스피커에서', undefined],
    ]);
    expect(Object.fromEntries(model.translatedContentRef)).toEqual({ 0: 'Hello', 2: 'From the speakers' });
    // The restored keys belong to the recordings that made them: a new recording's start at 0 appends.
    expect([model.segmentIndexFor('mic', 0), model.segmentIndexFor('desktop', 0), model.segmentIndexFor('mic', 9)]).toEqual([3, 4, 5]);
    expect(model.interpretationVersion).toBe(1);
    expect(store.get()).toMatchObject({ elapsedSeconds: 125, isTranscriptVisible: true, settings: { outputLang: '日本語', inputLang: 'Español' } });
    expect(rest.seen.map((r) => r.path)).toEqual([LIST, logOf('7')]);
    expect(lists).toEqual([[{ doc_num: 7, doc_name: 'Seminar', timestamp: '2026-01-05T09:00:00Z' }]]);
  });

  it('keeps what is not of the right type out of the entries and the settings', async () => {
    const { model, store, loader } = setup({
      [logOf('7')]: [storedLog({
        transcription: [null, { text: 5, contentIndex: '2', source: 'elsewhere', speakerNum: -1 }, entry('ok', { speakerNum: 0 })],
        interpretation: [7, { text: ['x'], source: 'elsewhere', lang: '' }], elapsedTime: 'long', selectedLang: '<b>Klingon</b>', inputLang: 3,
      })],
    });
    await loader.open('7');
    expect(model.transcriptionArray).toEqual([
      { role: 'user', text: '', timestamp: '' }, { role: 'user', text: '', timestamp: '' }, { role: 'user', text: 'ok', timestamp: '00 : 05', speakerNum: 0 },
    ]);
    expect(model.interpretationArray).toEqual([{ role: 'user', text: '', timestamp: '' }, { role: 'user', text: '', timestamp: '' }]);
    expect(store.get()).toMatchObject({ elapsedSeconds: 0, settings: { inputLang: 'English', outputLang: '한국어' } });
  });
});

describe('reopening from the translation rows', () => {
  const row = (original_text: string, extra: Record<string, unknown> = {}) => ({
    doc_num: '7', segment_index: 0, original_text, timestamp: 12, ko_translation: '한', en_translation: 'en', ja_translation: '日', ...extra,
  });

  it.each<[string, { inputLang: string; outputLang: string }, Record<string, unknown>[], unknown[][]]>([
    ['the output column', { inputLang: 'English', outputLang: '한국어' }, [row('Hi', { original_lang: 'en' })], [['mic', 'Hi', '한', '한국어']]],
    ['a row spoken in the output language reads the input column (two-way conversation)', { inputLang: '日本語', outputLang: '한국어' },
      [row('안녕', { original_lang: 'ko' })], [['mic', '안녕', '日', '日本語']]],
    ['Español reads the English column', { inputLang: '한국어', outputLang: 'Español' }, [row('네')], [['mic', '네', 'en', 'Español']]],
    ['a translation supplied for the row wins', { inputLang: 'English', outputLang: '한국어' },
      [row('Hi', { user_translation: '안녕!', user_translation_lang: 'ko-KR' }), row('Yo', { user_translation: 'only the text' })],
      [['mic', 'Hi', '안녕!', 'ko-KR'], ['mic', 'Yo', '한', '한국어']]],
    ['"7::desktop" rows are the computer sound; rows without an original are left out', { inputLang: 'English', outputLang: '한국어' },
      [row('speakers', { doc_num: '7::desktop', segment_index: 4 }), row(''), row('mic', { segment_index: 1 })],
      [['desktop', 'speakers', '한', '한국어'], ['mic', 'mic', '한', '한국어']]],
  ])('%s', async (_name, languages, rows, expected) => {
    const { rest, model, store, loader, logged, view } = setup({ [logOf('7')]: [{ status: 200, body: { status: 'success', data: [] } }], [rowsOf('7')]: [{ status: 200, body: { translations: rows } }] }, languages);
    await loader.open('7');
    expect(view()).toEqual(expected);
    expect(rest.seen.map((r) => r.path)).toEqual([LIST, logOf('7'), rowsOf('7')]);
    expect(store.get().isTranscriptVisible).toBe(true);
    expect(model.transcriptionArray[0]).toMatchObject({ timestamp: '12', lang: expect.any(String) });
    expect(logged()).toEqual([]);
  });

  it('gives each row its key, speaker and mark', async () => {
    const { model, loader } = setup({
      [logOf('7')]: [{ status: 404 }],
      [rowsOf('7')]: [{ status: 200, body: { translations: [
        row('Hi', { segment_index: 3, speaker_num: 0 }), row('speakers', { doc_num: '7::desktop', segment_index: 3, speaker_num: 'x' }),
        row('same', { ko_translation: 'same' }), row('none', { ko_translation: null }),
      ] } }],
    });
    await loader.open('7');
    expect(model.transcriptionArray.map((t) => [t.speakerNum, t.lang])).toEqual([[0, 'English'], [undefined, 'English'], [undefined, 'English'], [undefined, 'English']]);
    expect(Object.fromEntries(model.translatedContentRef)).toEqual({ 0: 'Hi', 1: 'speakers' });
    expect(model.interpretationArray.map((e) => e.text)).toEqual(['한', '한', 'same', '']);
    expect([model.segmentIndexFor('mic', 3), model.segmentIndexFor('desktop', 3)]).toEqual([4, 5]);
  });

  it.each([
    ['ko', 'ko_translation'], ['zh', 'zh_translation'], ['zh-CN', 'zh_translation'], ['zh-TW', 'zh_tw_translation'],
    ['bn', 'bn_translation'], ['es', 'en_translation'], ['constructor', 'en_translation'], [undefined, 'en_translation'],
  ])('the column for %s is %s', (code, column) => {
    expect(translationColumnFor(code)).toBe(column);
  });
});

describe('recording into a reopened document', () => {
  const final = (contentIndex: number, text: string) => ({ type: 'response.user_transcript.done', chat_history: [{ contentIndex, content: [{ text }] }] });
  const done = (content_index: number, transcript: string) => ({ type: 'response.audio_transcript.done', content_index, transcript, translation_target: 'ko' });
  const rowsAnswer: Record<string, FakeAnswer[]> = {
    [logOf('7')]: [{ status: 200, body: { status: 'success', data: [] } }],
    [rowsOf('7')]: [{ status: 200, body: { translations: [
      { doc_num: '7', segment_index: 0, original_text: 'Cells divide.', ko_translation: '세포가 분열합니다.' },
      { doc_num: '7::desktop', segment_index: 0, original_text: 'Slides online.', ko_translation: '슬라이드는 온라인에.' },
    ] } }],
  };
  const logAnswer: Record<string, FakeAnswer[]> = {
    [logOf('7')]: [storedLog({
      transcription: [entry('Cells divide.', { contentIndex: 0, source: 'mic', sessionId: 'webrtc-old' }), entry('Slides online.', { contentIndex: 0, source: 'desktop' })],
      interpretation: [entry('세포가 분열합니다.'), entry('슬라이드는 온라인에.')],
    })],
  };

  it.each([['translation rows', rowsAnswer], ['a stored log', logAnswer]])(
    'from %s: each recording appends after what is stored, whatever the server numbers its segments from',
    async (_name, script) => {
      const { model, loader, view, recording } = setup(script);
      await loader.open('7');
      const handle = createSessionEventHandler({
        model, outputLanguage: () => ({ name: '한국어', code: 'ko' }), setLevelTarget: () => {}, micPeerConnection: () => null,
      });
      const say = (source: 'mic' | 'desktop', contentIndex: number, text: string) => {
        handle(source, JSON.stringify(final(contentIndex, text)));
        handle(source, JSON.stringify(done(contentIndex, `${text} (ko)`)));
      };
      recording.sessionId = 'webrtc-1';
      say('mic', 0, 'speech 1');
      say('desktop', 0, 'speech 1');
      say('mic', 1, 'speech 2');
      // A reconnection: the stop forgets the keys, the new sessions number from 0 again.
      model.clearSegmentKeys();
      recording.sessionId = 'webrtc-2';
      say('mic', 0, 'speech 3');
      expect(view().map(([source, original, interpretation]) => [source, original, interpretation])).toEqual([
        ['mic', 'Cells divide.', '세포가 분열합니다.'], ['desktop', 'Slides online.', '슬라이드는 온라인에.'],
        ['mic', 'speech 1', 'speech 1 (ko)'], ['desktop', 'speech 1', 'speech 1 (ko)'],
        ['mic', 'speech 2', 'speech 2 (ko)'], ['mic', 'speech 3', 'speech 3 (ko)'],
      ]);
      expect(Object.fromEntries(model.translatedContentRef)).toMatchObject({ 0: 'Cells divide.', 1: 'Slides online.' });
    },
  );
});

describe('failures and concurrency of the loader', () => {
  it.each<[string, Record<string, FakeAnswer[]>, string[]]>([
    ['every request failing', { [LIST]: [{ fail: 'Failed to fetch' }], [logOf('7')]: [{ fail: 'Failed to fetch' }], [rowsOf('7')]: [{ fail: 'Failed to fetch' }] },
      ['MongoDB 로그 데이터 가져오기 중 오류:', '[Supabase Fallback] Exception:', 'docList error']],
    ['refusals', { [LIST]: [{ status: 500 }], [logOf('7')]: [{ status: 500 }], [rowsOf('7')]: [{ status: 503 }] },
      ['[Supabase Fallback] Exception:', 'docList error']],
    ['answers that are not JSON', { [LIST]: [{ status: 200 }], [logOf('7')]: [{ status: 200 }], [rowsOf('7')]: [{ status: 200 }] },
      ['[Supabase Fallback] Exception:', 'docList error']],
    ['HTML pages of a proxy', { [LIST]: [{ status: 200, raw: HTML }], [logOf('7')]: [{ status: 200, raw: HTML }], [rowsOf('7')]: [{ status: 200, raw: HTML }] },
      ['[Supabase Fallback] Exception:', 'docList error']],
    ['a log whose data is no list, and rows that are no list',
      { [logOf('7')]: [{ status: 200, body: { status: 'success', data: { log_data: { transcription: [entry('x')] } } } }], [rowsOf('7')]: [{ status: 200, body: { translations: { 0: 'x' } } }] },
      ['MongoDB 로그 데이터 가져오기 중 오류:', '[Supabase Fallback] Exception:']],
    ['a log whose lists are no lists, and rows that are a list themselves',
      { [logOf('7')]: [storedLog({ transcription: 'Hello', interpretation: [entry('x')] })], [rowsOf('7')]: [{ status: 200, body: [{ original_text: 'x' }] }] },
      ['MongoDB 로그 데이터 가져오기 중 오류:', '[Supabase Fallback] Exception:']],
    ['a log whose first item is no record, and no rows',
      { [logOf('7')]: [{ status: 200, body: { status: 'success', data: ['log'] } }], [rowsOf('7')]: [{ status: 200, body: { translations: [] } }] },
      ['MongoDB 로그 데이터 가져오기 중 오류:']],
    ['a log answer that is a text', { [logOf('7')]: [{ status: 200, body: 'success' }], [rowsOf('7')]: [{ status: 200, body: {} }] },
      ['MongoDB 로그 데이터 가져오기 중 오류:']],
    ['a refused log and no translation rows', { [logOf('7')]: [{ status: 502 }], [rowsOf('7')]: [{ status: 200, body: { translations: [] } }] }, []],
  ])('%s: logged, the model stays empty, and the document counts as not loaded', async (_name, script, logged) => {
    const s = setup(script);
    s.model.segmentIndexFor('mic', 1);
    await s.loader.open('7');
    expect(s.logged().sort()).toEqual([...logged].sort());
    expect([s.model.transcriptionArray, s.store.get().isTranscriptVisible, s.store.get().documentLoad]).toEqual([[], false, 'failed']);
  });

  it.each<[string, Record<string, FakeAnswer[]>, number]>([
    ['a log refused as missing, and no rows', { [logOf('7')]: [{ status: 404 }], [rowsOf('7')]: [{ status: 200, body: { translations: [] } }] }, 0],
    ['a document without log or rows', { [logOf('7')]: [{ status: 200, body: { status: 'success', data: [] } }], [rowsOf('7')]: [{ status: 200, body: {} }] }, 0],
    ['a failed log whose rows give the segments', { [logOf('7')]: [{ fail: 'Failed to fetch' }],
      [rowsOf('7')]: [{ status: 200, body: { translations: [{ doc_num: '7', segment_index: 0, original_text: 'Hi' }] } }] }, 1],
  ])('%s: loaded', async (_name, script, segments) => {
    const s = setup(script);
    await s.loader.open('7');
    expect([s.model.transcriptionArray.length, s.store.get().documentLoad]).toEqual([segments, 'none']);
  });

  it.each<[string, FakeAnswer]>([
    ['an HTML page', { status: 200, raw: HTML }],
    ['data that is no list', { status: 200, body: { data: 'Seminar' } }],
    ['a refusal', { status: 503, body: { message: 'down' } }],
  ])('a document list answered by %s: the stored segments are in, but the document counts as not loaded (no title, no start time)', async (_name, answer) => {
    const s = setup({ [LIST]: [answer], [logOf('7')]: [storedLog({ transcription: [entry('Hello')] })] });
    await s.loader.open('7');
    expect([s.view(), s.lists, s.store.get().documentLoad]).toEqual([[[undefined, 'Hello', undefined, undefined]], [], 'failed']);
    expect(s.logged()).toEqual(['docList error']);
  });

  it('without a document, a list that cannot be read leaves nothing to load', async () => {
    const s = setup({ [LIST]: [{ status: 200, raw: HTML }] });
    await s.loader.open(null);
    expect([s.lists, s.store.get().documentLoad]).toEqual([[], 'none']);
  });

  it('says it is loading until the answers are in, and another document starts afresh', async () => {
    const s = setup({
      [logOf('7')]: [{ hold: true, status: 500 }],
      [rowsOf('7')]: [{ status: 500 }],
      [logOf('8')]: [storedLog({ transcription: [entry('eight')] })],
    });
    const opened = s.loader.open('7');
    expect(s.store.get().documentLoad).toBe('loading');
    await vi.waitFor(() => expect(s.rest.to(logOf('7'))).toHaveLength(1));
    s.rest.releaseAll();
    await opened;
    expect(s.store.get().documentLoad).toBe('failed');
    await s.loader.open('8');
    expect(s.store.get().documentLoad).toBe('none');
    await s.loader.open(null);
    expect(s.store.get().documentLoad).toBe('none');
  });

  it('without a document: emptied, the list loaded, nothing else asked', async () => {
    const { rest, model, loader, lists } = setup({});
    model.segmentIndexFor('mic', 0);
    await loader.open(null);
    expect([model.transcriptionArray.length, rest.seen.map((r) => r.path), lists.length]).toEqual([0, [LIST], 1]);
  });

  it('a log that arrives after a recording added segments puts the stored ones first and keeps the recording\'s', async () => {
    const { rest, model, store, loader, view } = setup({
      [logOf('7')]: [{ hold: true, ...(storedLog({ transcription: [entry('old', { contentIndex: 0, source: 'mic' })], interpretation: [entry('옛날'), entry('extra')], elapsedTime: 60 }) as { status: number; body: unknown }) }],
    });
    const opened = loader.open('7');
    // The auto-start's recording, 5 s in, with one finished and one growing segment.
    store.set({ elapsedSeconds: 5 });
    const live = model.segmentIndexFor('mic', 0)!;
    model.transcriptionArray[live].text = 'new';
    model.interpretationArray[live].text = '새';
    model.translatedContentRef.set(live, 'new');
    const growing = model.segmentIndexFor('mic', 1)!;
    model.deltaBuffers.set(growing, '자');
    await vi.waitFor(() => expect(rest.seen).toHaveLength(2));
    rest.releaseAll();
    await opened;
    expect(view()).toEqual([['mic', 'old', '옛날', undefined], [undefined, '', 'extra', undefined], ['mic', 'new', '새', undefined], ['mic', '', '', undefined]]);
    expect(Object.fromEntries(model.translatedContentRef)).toEqual({ 0: 'old', 2: 'new' });
    expect(Object.fromEntries(model.deltaBuffers)).toEqual({ 3: '자' });
    // The recording's own keys win over the stored segment's key of the same name.
    expect([model.segmentIndexFor('mic', 0), model.segmentIndexFor('mic', 1)]).toEqual([2, 3]);
    expect(store.get().elapsedSeconds).toBe(65);
  });

  it('answers for a document that is no longer open change nothing', async () => {
    const { rest, model, loader, lists, view } = setup({
      [LIST]: [{ hold: true, status: 200, body: { data: [] } }, { status: 200, body: { data: [{ doc_num: 8 }] } }],
      [logOf('7')]: [{ hold: true, ...(storedLog({ transcription: [entry('seven')] }) as { status: number; body: unknown }) }],
      [logOf('8')]: [storedLog({ transcription: [entry('eight')], interpretation: [entry('여덟')] })],
    });
    const first = loader.open('7');
    await vi.waitFor(() => expect(rest.seen).toHaveLength(2));
    const second = loader.open('8');
    await second;
    rest.releaseAll();
    await first;
    expect(view()).toEqual([[undefined, 'eight', '여덟', undefined]]);
    expect(lists).toEqual([[{ doc_num: 8, doc_name: '', timestamp: '' }]]);
    expect(rest.to(rowsOf('7'))).toEqual([]);
  });
});

describe('a stored document larger than the transcript holds', () => {
  const many = (n: number) => Array.from({ length: n }, (_, i) => entry(`t ${i}`, { contentIndex: i, source: 'mic' }));

  it('a log keeps its newest segments, aligned, with their keys and marks, and says so', async () => {
    const stored = many(MAX_TRANSCRIPT_SEGMENTS + 2);
    const translated = stored.map((e) => ({ ...e, text: `${e.text} (ko)` }));
    const s = setup({ [logOf('7')]: [storedLog({ transcription: stored, interpretation: translated })] });
    const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await s.loader.open('7');
    const t = s.model.transcriptionArray;
    expect([t.length, s.model.interpretationArray.length, t[0].text, s.model.interpretationArray[0].text, t.at(-1)!.text])
      .toEqual([MAX_TRANSCRIPT_SEGMENTS, MAX_TRANSCRIPT_SEGMENTS, 't 2', 't 2 (ko)', `t ${MAX_TRANSCRIPT_SEGMENTS + 1}`]);
    expect(s.model.translatedContentRef.get(0)).toBe('t 2');
    s.recording.sessionId = '';
    expect([s.model.segmentIndexFor('mic', 2), s.model.segmentIndexFor('mic', MAX_TRANSCRIPT_SEGMENTS + 1)]).toEqual([0, MAX_TRANSCRIPT_SEGMENTS - 1]);
    expect(s.store.get().documentLoad).toBe('none');
    expect(warnings.mock.calls.map((c) => c[0])).toEqual([`[Document] the stored log holds ${MAX_TRANSCRIPT_SEGMENTS + 2} segments: the newest ${MAX_TRANSCRIPT_SEGMENTS} are shown`]);
  });

  it.each([
    ['a transcript longer than its interpretations', 5, 2, ['c', 'd', 'e'], []],
    ['interpretations longer than the transcript', 2, 5, [], ['C', 'D', 'E']],
  ])('%s: both lists lose the same oldest indexes', (_name, nT, nI, transcripts, interpretations) => {
    const log = storedLogOf({ status: 'success', data: [{ log_data: {
      transcription: [...'abcde'.slice(0, nT)].map((l) => entry(l)),
      interpretation: [...'ABCDE'.slice(0, nI)].map((l) => entry(l)),
    } }] }, 3)!;
    expect([log.segments.transcription.map((e) => e.text), log.segments.interpretation.map((e) => e.text)]).toEqual([transcripts, interpretations]);
  });

  it('translation rows keep their newest rows that have an original', () => {
    const rows = [
      { doc_num: '7', segment_index: 0, original_text: 'one' }, { doc_num: '7', segment_index: 1, original_text: 'two' },
      { doc_num: '7', segment_index: 2, original_text: '' }, { doc_num: '7', segment_index: 3, original_text: 'four' },
    ];
    const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const segments = segmentsFromTranslationRows({ translations: rows }, { docNum: '7', inputLang: 'English', outputLang: '한국어', languageCode: codeOfLanguage }, 2)!;
    expect(segments.transcription.map((e) => [e.text, e.contentIndex])).toEqual([['two', 1], ['four', 3]]);
    expect(segments.keys).toEqual([{ source: 'mic', contentIndex: 1, index: 0 }, { source: 'mic', contentIndex: 3, index: 1 }]);
    expect(warnings).toHaveBeenCalledTimes(1);
  });
});
