import { describe, expect, it } from 'vitest';
import { applyShareEvent, applyStoredRows, EMPTY_VIEWER_MODEL, lineIndices, translationIn, type ViewerModel } from './viewer-model';

type Step = [event: string, payload: unknown];
const run = (steps: Step[], start: ViewerModel = EMPTY_VIEWER_MODEL) => steps.reduce((m, [e, p]) => applyShareEvent(m, e, p), start);

describe('the broadcast events', () => {
  const cases: Array<{ name: string; steps: Step[]; lines: Record<number, string>; translations?: Record<number, Record<string, string>>; pending: unknown }> = [
    {
      name: 'an interim line is replaced by the original of its segment',
      steps: [['interim_transcript', { segmentIndex: 5, interimText: 'Good mor' }], ['new_original', { segmentIndex: 5, originalText: 'Good morning', timestamp: 't5' }]],
      lines: { 5: 'Good morning' }, translations: { 5: {} }, pending: null,
    },
    {
      name: 'a new original keeps the translations the line had',
      steps: [
        ['new_translation', { segmentIndex: 1, originalText: 'Hi', timestamp: 't', translations: { ko: '안녕', ja: 'やあ' } }],
        ['new_original', { segmentIndex: 1, originalText: 'Hello', timestamp: 't2' }],
      ],
      lines: { 1: 'Hello' }, translations: { 1: { ko: '안녕', ja: 'やあ' } }, pending: null,
    },
    {
      name: 'one translation is set, the others stay',
      steps: [
        ['new_translation', { segmentIndex: 0, originalText: 'A', timestamp: 't', translations: { ko: 'ㄱ', en: 'A' } }],
        ['single_translation_update', { segmentIndex: 0, language: 'ja', translatedText: 'あ' }],
        ['single_translation_update', { segmentIndex: 0, language: 'ko', translatedText: '가' }],
      ],
      lines: { 0: 'A' }, translations: { 0: { ko: '가', en: 'A', ja: 'あ' } }, pending: null,
    },
    {
      name: 'a complete set and a translation update replace the whole set',
      steps: [
        ['single_translation_update', { segmentIndex: 2, language: 'ko', translatedText: '둘' }],
        ['all_translations_complete', { segmentIndex: 2, translations: { en: 'two' } }],
        ['translation_update', { segmentIndex: 3, translations: { zh: '三' } }],
      ],
      lines: {}, translations: { 2: { en: 'two' }, 3: { zh: '三' } }, pending: null,
    },
    {
      name: 'gaps between segments stay gaps',
      steps: [['new_original', { segmentIndex: 7, originalText: 'seven', timestamp: '' }], ['new_original', { segmentIndex: 2, originalText: 'two', timestamp: '' }]],
      lines: { 2: 'two', 7: 'seven' }, translations: { 2: {}, 7: {} }, pending: null,
    },
    {
      name: 'malformed payloads change nothing',
      steps: [
        ['new_original', { segmentIndex: '1', originalText: 'x' }],
        ['new_original', { segmentIndex: -1, originalText: 'x' }],
        ['new_original', { segmentIndex: 1.5, originalText: 'x' }],
        ['new_original', { segmentIndex: 1e12, originalText: 'x' }],
        ['new_original', { segmentIndex: 1, originalText: 5 }],
        ['interim_transcript', { segmentIndex: 1 }],
        ['all_translations_complete', { segmentIndex: 1, translations: ['a'] }],
        ['single_translation_update', { segmentIndex: 1, language: 'ko' }],
        ['new_translation', { segmentIndex: 1, originalText: 'x', translations: null }],
        ['unknown_event', { segmentIndex: 1, originalText: 'x' }],
        ['new_original', null],
        ['new_original', 'text'],
      ],
      lines: {}, translations: {}, pending: null,
    },
  ];
  it.each(cases)('$name', ({ steps, lines, translations, pending }) => {
    const model = run(steps);
    expect(Object.fromEntries(lineIndices(model).map((i) => [i, model.lines[i].text]))).toEqual(lines);
    if (translations) expect(model.translations).toEqual(translations);
    expect(model.pending).toEqual(pending);
  });

  it('keeps the pending line of another segment until its original comes, and takes the text and time', () => {
    const model = run([['interim_transcript', { segmentIndex: 4, interimText: 'wait' }], ['new_original', { segmentIndex: 4, originalText: 'waiting', timestamp: '2026-01-01T00:00:00Z' }]]);
    expect(model.lines[4]).toEqual({ text: 'waiting', timestamp: '2026-01-01T00:00:00Z' });
    expect(run([['interim_transcript', { segmentIndex: 4, interimText: 'wait' }]]).pending).toEqual({ segmentIndex: 4, text: 'wait' });
  });

  it('ignores non-text translations inside a set', () => {
    const model = run([['translation_update', { segmentIndex: 0, translations: { ko: '하나', en: 1, ja: null } }]]);
    expect(model.translations[0]).toEqual({ ko: '하나' });
  });
});

describe('the stored rows', () => {
  it('sets each line and its twelve translations; missing columns are empty texts', () => {
    const model = applyStoredRows(EMPTY_VIEWER_MODEL, [
      { doc_num: 9, segment_index: 0, original_text: 'Hello', timestamp: 't0', ko_translation: '안녕', zh_tw_translation: '你好' },
      { doc_num: 9, segment_index: 3, timestamp: 't3' },
      { doc_num: 9, segment_index: 'x', original_text: 'bad index' },
    ]);
    expect(lineIndices(model)).toEqual([0, 3]);
    expect(model.lines[3]).toEqual({ text: '', timestamp: 't3' });
    expect(translationIn(model, 0, 'ko')).toBe('안녕');
    expect(translationIn(model, 0, 'zh-TW')).toBe('你好');
    expect(Object.keys(model.translations[0]).sort()).toEqual(['ar', 'bn', 'en', 'id', 'ja', 'ko', 'ne', 'th', 'uz', 'vi', 'zh', 'zh-TW'].sort());
    expect(translationIn(model, 0, 'fr')).toBe('');
  });

  it('rows that arrive after live events overwrite those lines and keep the others', () => {
    const live = run([['new_translation', { segmentIndex: 5, originalText: 'live', timestamp: 't', translations: { en: 'live' } }]]);
    const model = applyStoredRows(live, [{ segment_index: 0, original_text: 'stored', en_translation: 'stored en' }]);
    expect(lineIndices(model)).toEqual([0, 5]);
    expect(translationIn(model, 5, 'en')).toBe('live');
  });
});
