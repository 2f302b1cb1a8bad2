'use client';

import { useLanguage, type UiLanguage } from '@/lib/i18n';
import { GlobeIcon, Select, SelectContent, SelectItem, SelectTrigger } from '@/components/ui';

const ENTRIES: ReadonlyArray<{ code: UiLanguage; label: string }> = [
  { code: 'en', label: 'EN' },
  { code: 'ko', label: 'KO' },
  { code: 'ja', label: 'JA' },
  { code: 'zh', label: '中文' },
  { code: 'vi', label: 'VI' },
];

/** The UI language picker of the login and landing pages; 90 x 42 px when closed. */
export function LanguageSwitcher() {
  const { language, setLanguage } = useLanguage();
  const current = ENTRIES.find((e) => e.code === language) ?? ENTRIES[0];
  return (
    <Select value={current.code} onValueChange={(code) => setLanguage(code as UiLanguage)}>
      {/* Globe and label side by side: a wrapping span would take the trigger's one-line clamp,
          which stacks its children. */}
      <SelectTrigger aria-label="Language" data-language-switcher className="h-[42px] w-[90px] gap-1 px-2 bg-white/80">
        <GlobeIcon className="h-4 w-4 shrink-0" />
        <span>{current.label}</span>
      </SelectTrigger>
      <SelectContent>
        {ENTRIES.map((e) => (
          <SelectItem key={e.code} value={e.code}>
            {e.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
