import type { TextGroup } from '../types';

// Shared words.
export const commonTexts = {
  commonOk: {
    en: 'OK',
    ko: '확인',
    ja: 'OK',
    zh: '确定',
    vi: 'OK',
  },
} satisfies TextGroup;
