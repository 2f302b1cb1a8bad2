import { describe, expect, it } from 'vitest';
import { applyShareEvent, EMPTY_VIEWER_MODEL } from './viewer-model';
import { initialViewerLanguage, stepViewerFont, VIEWER_LANGUAGES, viewerCopyText, viewerFontSizeOf, viewerTextStyles } from './viewer-preferences';

describe('the display languages', () => {
  it('are listed in the viewer\'s order under their own names, Simplified Chinese as "zh"', () => {
    expect(VIEWER_LANGUAGES.map((l) => `${l.code} ${l.name}`)).toEqual([
      'ko 한국어', 'en English', 'zh 简体中文', 'zh-TW 繁體中文', 'ja 日本語',
      'vi Tiếng Việt', 'th ไทย', 'id Bahasa Indonesia', 'ar العربية', 'uz Oʻzbekcha',
    ]);
  });
});

describe('the first display language', () => {
  it.each([
    ['ko-KR', 'ko'], ['en-US', 'en'], ['EN', 'en'], ['zh-TW', 'zh-TW'], ['zh-HK', 'zh-TW'], ['zh-CN', 'zh'], ['zh', 'zh'],
    ['ja', 'ja'], ['vi-VN', 'vi'], ['th', 'th'], ['id-ID', 'id'], ['ar-EG', 'ar'], ['uz-Latn', 'uz'],
    ['pt-BR', 'zh'], ['ne-NP', 'zh'], ['', 'zh'], [undefined, 'zh'],
  ])('%s gives %s', (tag, code) => {
    expect(initialViewerLanguage(tag)).toBe(code);
  });
});

describe('the text size', () => {
  it.each([
    ['44', 36], ['21', 20], ['22', 24], ['12', 12], ['5', 12], ['18px', 20], [' 30', 32], ['29', 28], ['abc', 16], ['', 16], [null, 16], ['-3', 12],
  ])('stored %j is %d', (stored, size) => {
    expect(viewerFontSizeOf(stored)).toBe(size);
  });
  it.each([
    [16, -1, 12], [12, -1, 12], [16, 1, 20], [36, 1, 36], [34, 1, 36], [21, -1, 16],
  ] as const)('%d stepped %d is %d', (size, direction, next) => {
    expect(stepViewerFont(size, direction)).toBe(next);
  });
  it('draws originals at 0.8 of the size and translations at the size, each with its line height', () => {
    expect(viewerTextStyles(20)).toEqual({ original: { fontSize: 16, lineHeight: '26px' }, translation: { fontSize: 20, lineHeight: '32px' } });
    expect(viewerTextStyles(12)).toEqual({ original: { fontSize: 10, lineHeight: '15px' }, translation: { fontSize: 12, lineHeight: '19px' } });
  });
});

describe('what Copy writes', () => {
  const model = [
    ['new_translation', { segmentIndex: 0, originalText: ' Hello ', timestamp: '', translations: { ko: '안녕 ' } }],
    ['new_original', { segmentIndex: 1, originalText: '   ', timestamp: '' }],
    ['new_translation', { segmentIndex: 4, originalText: 'Bye', timestamp: '', translations: { ko: '잘 가', en: 'Bye' } }],
  ].reduce((m, [e, p]) => applyShareEvent(m, e as string, p), EMPTY_VIEWER_MODEL);
  it.each([
    ['transcription', 'Hello\nBye'],
    ['interpretation', '안녕\n잘 가'],
    ['all', 'Hello\nBye\n\n안녕\n잘 가'],
    ['summary', ''],
  ] as const)('%s', (choice, text) => {
    expect(viewerCopyText(choice, model, 'ko')).toBe(text);
  });
});
