import { describe, expect, it } from 'vitest';
import { languageDisplayName, languageKeyByName, languageNames, languageShortName } from './language-names';
import { uiLanguages } from './types';

describe('interpretation language names', () => {
  it('maps every one of the 24 own names to a distinct key with a name in every UI language', () => {
    const keys = Object.values(languageKeyByName);
    expect(new Set(keys).size).toBe(24);
    for (const language of uiLanguages) expect(Object.keys(languageNames[language]).sort()).toEqual([...keys].sort());
  });

  it.each([
    ['简体中文', 'ko', '중국어(간체)'],
    ['简体中文', 'en', 'Chinese (Simplified)'],
    ['繁體中文', 'ja', '中国語（繁体）'],
    ['Tiếng Việt', 'vi', 'Tiếng Việt'],
    ['한국어', 'zh', '韩语'],
    ['Klingon', 'ko', 'Klingon'],
    ['constructor', 'en', 'constructor'],
  ] as const)('shows %s in %s as %s', (name, language, shown) => {
    expect(languageDisplayName(name, language)).toBe(shown);
  });
});

describe('short language names', () => {
  it.each([
    ['English', 'EN'],
    ['Tiếng Việt', 'VI'],
    ['简体中文', 'ZH-CN'],
    ['繁體中文', 'ZH-TW'],
    ['Қазақша', 'KK'],
    ['Klingon', 'Kli'],
  ])('shows %s as %s', (name, short) => {
    expect(languageShortName(name)).toBe(short);
  });

  it('tells every one of the 24 languages apart', () => {
    expect(new Set(Object.keys(languageKeyByName).map(languageShortName)).size).toBe(24);
  });
});
