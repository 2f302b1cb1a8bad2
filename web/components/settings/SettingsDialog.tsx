'use client';

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { DialogFocus } from '@/components/ui/dialog-focus';
import type { UserProfile } from '@/lib/auth/user-profile';
import { useEscapeStack } from '@/lib/hooks/use-escape-stack';
import { useLanguage } from '@/lib/i18n/LanguageProvider';
import type { TextKey } from '@/lib/i18n/ui-texts';
import { interactiveMarker } from '@/lib/overlay/markers';
import { UI_LANGUAGE_NAMES } from './OverlayCategories';
import { PasswordChangeFlow } from './PasswordChangeFlow';
import { PlanView } from './PlanView';
import { ProfileView } from './ProfileView';
import { useSettingsData } from './use-settings-data';
import type { UiLanguage } from '@/lib/i18n/types';

export const SETTINGS_TABS = [
  { id: 'profile', label: 'setNavProfile' },
  { id: 'plan', label: 'setNavPlan' },
  { id: 'preferences', label: 'setNavPreferences' },
  { id: 'use', label: 'setNavUse' },
  { id: 'faq', label: null },
] as const;

type Tab = (typeof SETTINGS_TABS)[number]['id'] | 'change-password';
const WIDE_QUERY = '(min-width: 768px)';
const UNDERLINE_OFFSET_PX = 23;

const range = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => `${prefix}${i + 1}` as TextKey);

const USE_ITEMS: { title: TextKey; lines: (TextKey | '')[]; picture?: string }[] = [
  { title: 'setUseOfflineTitle', lines: range('setUseOfflineContent', 3) },
  { title: 'setUseRecordedTitle', lines: range('setUseRecordedContent', 7), picture: '/images/for_watching_recorded.png' },
  { title: 'setUseOnlineMeetingTitle', lines: [...range('setUseOnlineMeetingContent', 7), '', 'setUseOnlineMeetingNote'], picture: '/images/for_online_meetings.png' },
];

const FAQ_ITEMS: { title: TextKey; lines: TextKey[] }[] = [
  { title: 'setFaqNotWorkingQ', lines: range('setFaqNotWorkingA', 3) },
  { title: 'setFaqNoSoundQ', lines: range('setFaqNoSoundA', 3) },
  { title: 'setFaqStoreQ', lines: ['setFaqStoreA'] },
  { title: 'setFaqFeedbackQ', lines: ['setFaqFeedbackA'] },
];

function useWide(): boolean {
  const [wide, setWide] = useState(true);
  useEffect(() => {
    const query = window.matchMedia?.(WIDE_QUERY);
    if (!query) return;
    setWide(query.matches);
    const onChange = () => setWide(query.matches);
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }, []);
  return wide;
}

/** One item open at a time; a click on the open one closes it. */
function Accordion({ items, name }: { items: { title: TextKey; lines: (TextKey | '')[]; picture?: string }[]; name: string }) {
  const { t } = useLanguage();
  const [open, setOpen] = useState<number | null>(null);
  return (
    <div data-accordion={name} className="flex flex-col divide-y divide-border rounded-lg border border-border">
      {items.map((item, i) => (
        <div key={item.title}>
          <button type="button" data-accordion-item={item.title} aria-expanded={open === i} className="w-full px-3 py-2 text-left text-sm font-medium"
            onClick={() => setOpen(open === i ? null : i)}>
            {t(item.title)}
          </button>
          {open === i && (
            <div data-accordion-content="" className="px-3 pb-3 text-sm">
              {item.lines.map((line, n) => (
                <span key={n}>
                  {n > 0 && <br />}
                  {line === '' ? '' : t(line)}
                </span>
              ))}
              {item.picture && <img src={item.picture} alt="" className="mt-2 max-w-full rounded" />}
            </div>
          )}
        </div>
      ))}
    </div>
  );
}

/** The browser layout's settings: profile, plan, preferences, how to use and the FAQ. */
export function SettingsDialog({ open, onOpenChange, user }: { open: boolean; onOpenChange: (open: boolean) => void; user: UserProfile | null }) {
  const { t, language, setLanguage } = useLanguage();
  const [tab, setTab] = useState<Tab>('profile');
  const [data, change] = useSettingsData(open);
  const wide = useWide();
  const strip = useRef<HTMLDivElement>(null);
  const [underline, setUnderline] = useState({ left: 0, width: 0 });
  useEscapeStack(open, () => onOpenChange(false));

  useEffect(() => {
    if (open) setTab('profile');
  }, [open]);
  useEffect(() => {
    if (!open) return;
    const onCredit = (event: Event) => {
      const minLeft = (event as CustomEvent<{ minLeft?: unknown }>).detail?.minLeft;
      if (typeof minLeft !== 'number' || !Number.isFinite(minLeft)) return;
      change({ credit: { ...(data.credit ?? { base: null, topup: null, totalCredits: null }), minLeft } });
    };
    window.addEventListener('credit-update', onCredit);
    return () => window.removeEventListener('credit-update', onCredit);
  }, [open, data.credit, change]);

  // The narrow strip's underline follows the active tab, and the tabs' sizes.
  const shownTab = tab === 'change-password' ? 'profile' : tab;
  useLayoutEffect(() => {
    if (!open || wide || !strip.current) return;
    const measure = () => {
      const button = strip.current?.querySelector<HTMLElement>(`[data-settings-tab="${shownTab}"]`);
      if (button) setUnderline({ left: button.offsetLeft, width: button.offsetWidth });
    };
    measure();
    window.addEventListener('resize', measure);
    const observer = typeof ResizeObserver !== 'undefined' ? new ResizeObserver(measure) : null;
    strip.current.querySelectorAll('[data-settings-tab]').forEach((b) => observer?.observe(b));
    return () => {
      window.removeEventListener('resize', measure);
      observer?.disconnect();
    };
  }, [open, wide, shownTab]);

  if (!open || typeof document === 'undefined') return null;
  const tabs = SETTINGS_TABS.map((entry) => (
    <button key={entry.id} type="button" data-settings-tab={entry.id} aria-current={shownTab === entry.id ? 'page' : undefined}
      className={`whitespace-nowrap rounded px-3 py-1.5 text-left text-sm ${shownTab === entry.id ? 'font-semibold' : 'text-muted-foreground'}`}
      onClick={() => setTab(entry.id)}>
      {entry.label ? t(entry.label) : 'FAQ'}
    </button>
  ));

  let content;
  switch (tab) {
    case 'change-password':
      content = <PasswordChangeFlow email={user?.email ?? ''} onBack={() => setTab('profile')} onDone={() => setTab('profile')} />;
      break;
    case 'profile':
      content = <ProfileView user={user} onChangePassword={() => setTab('change-password')} />;
      break;
    case 'plan':
      content = <PlanView data={data} browser />;
      break;
    case 'preferences':
      content = (
        <div data-settings-preferences="" className="flex flex-col gap-2">
          <h3 className="text-base font-semibold">{t('setNavPreferences')}</h3>
          <select data-ui-language="" className="w-48 rounded-md border border-border bg-background px-2 py-1 text-sm" value={language}
            onChange={(e) => setLanguage(e.target.value as UiLanguage)}>
            {(['ko', 'en', 'ja', 'zh', 'vi'] as const).map((code) => <option key={code} value={code}>{UI_LANGUAGE_NAMES[code]}</option>)}
          </select>
        </div>
      );
      break;
    case 'use':
      content = <Accordion items={USE_ITEMS} name="use" />;
      break;
    case 'faq':
      content = <Accordion items={FAQ_ITEMS} name="faq" />;
      break;
  }

  return createPortal(
    <>
      <div {...interactiveMarker} data-settings-dialog-backdrop="" className="fixed inset-0 z-50 bg-black/80" onMouseDown={() => onOpenChange(false)} />
      <div className="pointer-events-none fixed inset-0 z-50 flex items-center justify-center">
        <DialogFocus>
          <div {...interactiveMarker} role="dialog" aria-modal="true" aria-label={t('setSettingsTitle')} data-settings-dialog={wide ? 'wide' : 'narrow'}
            data-settings-tab-shown={tab}
            className={`pointer-events-auto flex overflow-hidden bg-background text-foreground shadow-xl ${wide ? 'rounded-2xl' : 'flex-col'}`}
            style={wide ? { width: 'min(814px, 100vw)', height: 'min(730px, 90vh)' } : { width: '100vw', height: '100vh' }}>
            {wide ? (
              <nav className="flex w-44 shrink-0 flex-col gap-1 border-r border-border p-3">{tabs}</nav>
            ) : (
              <div className="border-b border-border px-4 pt-3">
                <div className="flex items-center justify-between">
                  <h2 className="text-base font-semibold">{t('setSettingsTitle')}</h2>
                  <button type="button" data-settings-dialog-close="" aria-label={t('ovClose')} onClick={() => onOpenChange(false)}>✕</button>
                </div>
                <div ref={strip} className="relative flex gap-1 overflow-x-auto pb-1" style={{ paddingLeft: UNDERLINE_OFFSET_PX }}>
                  {tabs}
                  <span data-tab-underline="" className="absolute bottom-0 h-0.5 bg-primary transition-all duration-200"
                    style={{ left: underline.left, width: underline.width }} />
                </div>
              </div>
            )}
            <section className="min-h-0 flex-1 overflow-y-auto p-5">{content}</section>
          </div>
        </DialogFocus>
      </div>
    </>,
    document.body,
  );
}
