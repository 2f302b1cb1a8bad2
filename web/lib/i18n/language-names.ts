import { uiLanguages, type UiLanguage } from './types';
import { langTexts } from './texts/lang';

export type LanguageNameKey = keyof typeof langTexts;

/** The 24 interpretation languages' names in each UI language. */
export const languageNames = Object.fromEntries(
  uiLanguages.map((language) => [
    language,
    Object.fromEntries(Object.entries(langTexts).map(([key, names]) => [key, names[language]])),
  ]),
) as Record<UiLanguage, Record<LanguageNameKey, string>>;

/** An interpretation language's own name, as the session stores it, to its name key. */
export const languageKeyByName: Readonly<Record<string, LanguageNameKey>> = {
  English: 'langEn',
  한국어: 'langKo',
  简体中文: 'langZhCN',
  繁體中文: 'langZhTW',
  日本語: 'langJa',
  Español: 'langEs',
  Português: 'langPt',
  Français: 'langFr',
  ไทย: 'langTh',
  'Tiếng Việt': 'langVi',
  'Bahasa Indonesia': 'langId',
  Oʻzbekcha: 'langUz',
  Русский: 'langRu',
  العربية: 'langAr',
  Deutsch: 'langDe',
  Türkçe: 'langTr',
  Polski: 'langPl',
  Català: 'langCa',
  Nederlands: 'langNl',
  Svenska: 'langSv',
  Italiano: 'langIt',
  हिन्दी: 'langHi',
  'Bahasa Melayu': 'langMs',
  Қазақша: 'langKk',
};

/** How an interpretation language is shown in the UI language; a name outside the table as it is. */
export function languageDisplayName(ownName: string, language: UiLanguage): string {
  const key = Object.hasOwn(languageKeyByName, ownName) ? languageKeyByName[ownName] : undefined;
  return key === undefined ? ownName : languageNames[language][key];
}

/**
 * An interpretation language's short name where its full name does not fit: its code, as
 * "EN" or "ZH-CN"; a name outside the table by its first letters.
 */
export function languageShortName(ownName: string): string {
  const key = Object.hasOwn(languageKeyByName, ownName) ? languageKeyByName[ownName] : undefined;
  if (key === undefined) return ownName.slice(0, 3);
  return key.slice('lang'.length).replace(/^([A-Z][a-z])([A-Z]{2})$/, '$1-$2').toUpperCase();
}
