import type { TranslationLanguageColumn } from '@/lib/api/types';

const COLUMNS: Record<string, TranslationLanguageColumn> = {
  ko: 'ko_translation',
  en: 'en_translation',
  zh: 'zh_translation',
  'zh-CN': 'zh_translation',
  'zh-TW': 'zh_tw_translation',
  ja: 'ja_translation',
  vi: 'vi_translation',
  th: 'th_translation',
  id: 'id_translation',
  ar: 'ar_translation',
  ne: 'ne_translation',
  uz: 'uz_translation',
  bn: 'bn_translation',
};

/** The translation row's column for a language code; a language without one reads English. */
export function translationColumnFor(code: string | undefined): TranslationLanguageColumn {
  return (code !== undefined && Object.hasOwn(COLUMNS, code) ? COLUMNS[code] : undefined) ?? 'en_translation';
}
