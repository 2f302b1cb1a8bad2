/** The UI languages, in dictionary order; "en" is the default. */
export const uiLanguages = ['en', 'ko', 'ja', 'zh', 'vi'] as const;

export type UiLanguage = (typeof uiLanguages)[number];

export const defaultUiLanguage: UiLanguage = 'en';

export function isUiLanguage(value: unknown): value is UiLanguage {
  return typeof value === 'string' && (uiLanguages as readonly string[]).includes(value);
}

/** One area of the dictionary: each key with its text in every UI language. */
export type TextGroup = Record<string, Record<UiLanguage, string>>;
