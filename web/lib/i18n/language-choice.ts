import { defaultUiLanguage, isUiLanguage, type UiLanguage } from './types';
import { ignoreError } from '@/lib/errors/ignore-error';

export const languageStorageKey = 'vemora-landing-language';

export interface BrowserLanguages {
  language?: string;
  languages?: readonly string[];
}

// Tested in this order; anything else is English.
const prefixes: readonly UiLanguage[] = ['ja', 'ko', 'zh', 'vi'];

/** The stored choice when it is a UI language, else the browser's primary language by prefix. */
export function chooseInitialLanguage(stored: string | null, browser: BrowserLanguages): UiLanguage {
  if (isUiLanguage(stored)) return stored;
  const primary = (browser.language || browser.languages?.[0] || defaultUiLanguage).toLowerCase();
  return prefixes.find((prefix) => primary.startsWith(prefix)) ?? defaultUiLanguage;
}

// Storage may be missing or refuse access (private modes, blocked cookies): fall back quietly.
export function readStoredLanguage(): string | null {
  try {
    return window.localStorage.getItem(languageStorageKey);
  } catch {
    return null;
  }
}

export function storeLanguage(language: UiLanguage): void {
  try {
    window.localStorage.setItem(languageStorageKey, language);
  } catch (error) {
    ignoreError("storage refused: the choice still holds for this page's lifetime", error);
  }
}
