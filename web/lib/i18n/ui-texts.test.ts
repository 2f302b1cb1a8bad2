import { describe, expect, it } from 'vitest';
import { uiLanguages } from './types';
import { mergeTextGroups, textGroups, uiTexts } from './ui-texts';

const placeholdersOf = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
// Pieces of a sentence split around a value or a control may be empty in some languages.
const isSplitPiece = (key: string) => /(Prefix|Suffix|Pre|Post|[a-z0-9][AB])$/.test(key);

describe('the UI text dictionary', () => {
  it('holds the same 666 keys in every language, each in one group of its prefix, with consistent texts', () => {
    const keys = Object.keys(uiTexts.en).sort();
    expect(keys).toHaveLength(666);
    for (const language of uiLanguages) expect(Object.keys(uiTexts[language]).sort()).toEqual(keys);

    const groupOf = new Map<string, string[]>();
    for (const [name, group] of Object.entries(textGroups)) {
      for (const key of Object.keys(group)) groupOf.set(key, [...(groupOf.get(key) ?? []), name]);
      if (name !== 'landing') {
        for (const key of Object.keys(group)) expect(key, name).toMatch(new RegExp(`^${name}[A-Z0-9_]`));
      }
    }
    expect([...groupOf].filter(([, names]) => names.length > 1)).toEqual([]);

    for (const key of keys) {
      const english = placeholdersOf(uiTexts.en[key as keyof typeof uiTexts.en]);
      for (const language of uiLanguages) {
        const text = uiTexts[language][key as keyof typeof uiTexts.en];
        expect(typeof text, `${language} ${key}`).toBe('string');
        expect(placeholdersOf(text), `${language} ${key}`).toEqual(english);
        expect(new Set(placeholdersOf(text)).size, `${language} ${key} repeats a placeholder`).toBe(
          placeholdersOf(text).length,
        );
        if (!isSplitPiece(key)) expect(text.trim(), `${language} ${key}`).not.toBe('');
      }
    }
  });

  it('refuses to merge a key that two groups hold', () => {
    const text = { en: 'OK', ko: '확인', ja: 'OK', zh: '确定', vi: 'OK' };
    expect(() => mergeTextGroups({ common: { commonOk: text }, lc: { commonOk: text } })).toThrow(
      'text key commonOk is in both common and lc',
    );
  });
});
