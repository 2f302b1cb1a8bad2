import type { TranslationLanguageColumn } from '@/lib/api/types';

/** The language codes of a stored translation row (REST rows and `realtime_translations` alike), and the column of each. */
export const TRANSLATION_COLUMNS = {
  ko: 'ko_translation',
  en: 'en_translation',
  zh: 'zh_translation',
  'zh-TW': 'zh_tw_translation',
  ja: 'ja_translation',
  vi: 'vi_translation',
  th: 'th_translation',
  id: 'id_translation',
  ar: 'ar_translation',
  ne: 'ne_translation',
  uz: 'uz_translation',
  bn: 'bn_translation',
} as const satisfies Record<string, TranslationLanguageColumn>;

// The interpretation languages name Simplified Chinese 'zh-CN'; a row's translation set knows only 'zh'.
const COLUMN_OF: Readonly<Record<string, TranslationLanguageColumn>> = { ...TRANSLATION_COLUMNS, 'zh-CN': TRANSLATION_COLUMNS.zh };

/** The translation row's column for a language code; a language without one reads English. */
export function translationColumnFor(code: string | undefined): TranslationLanguageColumn {
  return code !== undefined && Object.hasOwn(COLUMN_OF, code) ? COLUMN_OF[code] : 'en_translation';
}
