import { describe, expect, it } from 'vitest';
import { chooseLanguage, defaultLanguages, initialLanguages, codeOfLanguage, interpretationLanguages, swapLanguages } from './languages';

describe('default languages from the browser language', () => {
  it.each([
    ['zh-HK', '繁體中文', 'English'],
    ['zh-TW', '繁體中文', 'English'],
    ['zh-Hant-SG', '繁體中文', 'English'],
    ['zh_mo', '繁體中文', 'English'],
    ['zh-CN', '简体中文', 'English'],
    ['zh', '简体中文', 'English'],
    ['zh-hantx', '简体中文', 'English'],
    ['pt-BR', 'Português', 'English'],
    ['KO-kr', '한국어', 'English'],
    ['de_AT', 'Deutsch', 'English'],
    ['en-US', 'English', '한국어'],
    ['', 'English', '한국어'],
    [undefined, 'English', '한국어'],
    ['xx-YY', 'English', '한국어'],
  ])('%s gives %s into %s', (browser, input, output) => {
    expect(defaultLanguages(browser)).toEqual({ input, output });
  });
});

describe('languages at mount', () => {
  it.each([
    ['the property wins over the stored name', ['日本語', 'Deutsch'], ['Español', 'Français'], { input: '日本語', output: 'Español' }],
    ['the stored name without a property', [undefined, 'Deutsch'], [undefined, 'Français'], { input: 'Deutsch', output: 'Français' }],
    ['a name outside the table gives the default', ['Klingon', undefined], ['ja', undefined], { input: 'Português', output: 'English' }],
  ])('%s', (_, input, output, want) => {
    expect(initialLanguages({ input, output }, 'pt-PT')).toEqual(want);
  });
});

describe('choosing languages', () => {
  const pair = { input: 'English', output: '한국어' };
  it.each([
    ['output equal to the input swaps', 'output', 'English', { input: '한국어', output: 'English' }],
    ['input equal to the output swaps', 'input', '한국어', { input: '한국어', output: 'English' }],
    ['another output changes only the output', 'output', 'Deutsch', { input: 'English', output: 'Deutsch' }],
    ['another input changes only the input', 'input', 'Deutsch', { input: 'Deutsch', output: '한국어' }],
  ] as const)('%s', (_, side, name, want) => {
    expect(chooseLanguage(pair, side, name)).toEqual(want);
  });
  it('the swap button exchanges them', () => {
    expect(swapLanguages(pair)).toEqual({ input: '한국어', output: 'English' });
  });
});

describe('codes sent to the servers', () => {
  it('every name of the table has its own code, and an unknown name none', () => {
    expect(new Set(interpretationLanguages.map((l) => l.code)).size).toBe(24);
    expect([codeOfLanguage('繁體中文'), codeOfLanguage('Oʻzbekcha'), codeOfLanguage('Klingon')]).toEqual(['zh-TW', 'uz', undefined]);
  });
});
