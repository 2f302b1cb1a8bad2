'use client';

import { uiLanguages, useLanguage } from '@/lib/i18n';

// Test-only route (built only into the browser tests' export): a few dictionary texts and a
// button per UI language, so the language choice can be watched in a real browser.
export default function LanguagePage() {
  const { language, setLanguage, t } = useLanguage();
  return (
    <main data-language={language}>
      <h1>{t('pgTitle')}</h1>
      <p>{t('lcMeetingMicMismatch', { app: 'Zoom', device: 'USB $& Mic' })}</p>
      {uiLanguages.map((code) => (
        <button key={code} type="button" onClick={() => setLanguage(code)}>
          {code}
        </button>
      ))}
    </main>
  );
}
