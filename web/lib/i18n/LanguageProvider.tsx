'use client';

import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { chooseInitialLanguage, readStoredLanguage, storeLanguage } from './language-choice';
import { fillText, type TextValues } from './substitute';
import { defaultUiLanguage, type UiLanguage } from './types';
import { uiTexts, type TextKey } from './ui-texts';

export type Translate = (key: TextKey, values?: TextValues) => string;

export interface LanguageContextValue {
  language: UiLanguage;
  setLanguage: (language: UiLanguage) => void;
  t: Translate;
}

const LanguageContext = createContext<LanguageContextValue | null>(null);

export function LanguageProvider({ children }: { children: ReactNode }) {
  // A provider inside another one (the login page's) shares the outer language: a choice made
  // there applies to the whole interface at once, not only after the next load.
  const outer = useContext(LanguageContext);
  const own = useOwnLanguage(outer === null);
  if (outer !== null) return <>{children}</>;
  // Nothing below mounts before the language is settled.
  if (own === null) return null;
  return <LanguageContext.Provider value={own}>{children}</LanguageContext.Provider>;
}

function useOwnLanguage(active: boolean): LanguageContextValue | null {
  const [language, setLanguageState] = useState<UiLanguage>(defaultUiLanguage);
  const [settled, setSettled] = useState(false);

  useEffect(() => {
    if (!active) return;
    setLanguageState(chooseInitialLanguage(readStoredLanguage(), window.navigator));
    setSettled(true);
  }, [active]);

  // The document's language follows: screen readers and the choice of CJK glyphs go by it.
  useEffect(() => {
    if (active && settled) document.documentElement.lang = language;
  }, [active, settled, language]);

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
  return settled ? value : null;
}

export function useLanguage(): LanguageContextValue {
  const value = useContext(LanguageContext);
  if (value === null) throw new Error('useLanguage must be used within a LanguageProvider');
  return value;
}
