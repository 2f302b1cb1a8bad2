'use client';

import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { chooseInitialLanguage, readStoredLanguage, storeLanguage } from './languageChoice';
import { fillText, type TextValues } from './substitute';
import { defaultUiLanguage, type UiLanguage } from './types';
import { uiTexts, type TextKey } from './uiTexts';

export type Translate = (key: TextKey, values?: TextValues) => string;

export interface LanguageContextValue {
  language: UiLanguage;
  setLanguage: (language: UiLanguage) => void;
  t: Translate;
}

const LanguageContext = createContext<LanguageContextValue | null>(null);

export function LanguageProvider({ children }: { children: ReactNode }) {
  const [language, setLanguageState] = useState<UiLanguage>(defaultUiLanguage);
  const [settled, setSettled] = useState(false);

  useEffect(() => {
    setLanguageState(chooseInitialLanguage(readStoredLanguage(), window.navigator));
    setSettled(true);
  }, []);

  const setLanguage = useCallback((next: UiLanguage) => {
    setLanguageState(next);
    storeLanguage(next);
  }, []);

  // A new lookup only when the language changes, so effects that depend on it re-run only then.
  const t = useCallback<Translate>(
    (key, values) => {
      const text = uiTexts[language]?.[key] ?? key;
      return values === undefined ? text : fillText(text, values);
    },
    [language],
  );

  const value = useMemo(() => ({ language, setLanguage, t }), [language, setLanguage, t]);

  // Nothing below mounts before the language is settled.
  if (!settled) return null;
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageContextValue {
  const value = useContext(LanguageContext);
  if (value === null) throw new Error('useLanguage must be used within a LanguageProvider');
  return value;
}
