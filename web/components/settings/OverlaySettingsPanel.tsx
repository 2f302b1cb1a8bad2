'use client';

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { DialogFocus } from '@/components/ui/dialog-focus';
import { isDesktopApp } from '@/lib/config/shell';
import { useEscapeStack } from '@/lib/hooks/use-escape-stack';
import { useLanguage } from '@/lib/i18n/LanguageProvider';
import { interactiveMarker, noDragMarker } from '@/lib/overlay/markers';
import { secretClick } from '@/lib/settings/secret-clicks';
import { readSettingsView, SETTINGS_CATEGORIES, writeSettingsView, type SettingsCategory, type SettingsView } from '@/lib/settings/settings-view';
import type { UpdateReport } from '@/lib/update/update-flow';
import { startOverlayDrag } from '@/lib/window/overlay-drag';
import { useDisplaySettings } from './display-settings-context';
import { AboutCategory, AudioCategory, DisplayCategory, HelpCategory, InterpretationCategory, PreferencesCategory } from './OverlayCategories';
import type { OverlaySettingsPanelProps } from './overlay-settings-props';
import { PasswordChangeFlow } from './PasswordChangeFlow';
import { PlanView } from './PlanView';
import { ProfileView } from './ProfileView';
import { useSettingsData } from './use-settings-data';

export type { OverlaySettingsPanelProps };

export const OVERLAY_RESET_GEOMETRY_EVENT = 'lc-overlay-reset-geometry';

function SmallDialog({ label, children, onClose }: { label: string; children: ReactNode; onClose: () => void }) {
  useEscapeStack(true, onClose);
  return (
    <div {...interactiveMarker} {...noDragMarker} className="fixed inset-0 z-[60] flex items-center justify-center" onMouseDown={onClose}>
      <DialogFocus>
        <div role="alertdialog" aria-modal="true" aria-label={label} className="w-80 rounded-xl bg-background p-4 text-foreground shadow-xl" onMouseDown={(e) => e.stopPropagation()}>
          {children}
        </div>
      </DialogFocus>
    </div>
  );
}

/** The desktop shell's settings: ten categories beside each other, a hidden section, and reset. */
export function OverlaySettingsPanel(props: OverlaySettingsPanelProps) {
  const { t } = useLanguage();
  const { isOpen, onClose } = props;
  const [view, setView] = useState<SettingsView>(readSettingsView);
  const [hidden, setHidden] = useState(false);
  const clicks = useRef<number[]>([]);
  const [confirmReset, setConfirmReset] = useState(false);
  const [pttGuide, setPttGuide] = useState(false);
  const [update, setUpdate] = useState<UpdateReport | null>(null);
  const [data] = useSettingsData(isOpen);
  const [desktopApp] = useState(() => isDesktopApp());
  const display = useDisplaySettings();
  const openRef = useRef(isOpen);
  openRef.current = isOpen;

  // What closing resets: the clicks, the hidden section and the password view with its flow.
  useEffect(() => {
    if (isOpen) return;
    clicks.current = [];
    setHidden(false);
    setConfirmReset(false);
    setPttGuide(false);
    setView((v) => (v === 'change-password' ? 'profile' : v));
  }, [isOpen]);
  useEscapeStack(isOpen && !confirmReset && !pttGuide, onClose);
  // The panel belongs to a caption view: without one it has no display to set.
  if (!isOpen || !display || typeof document === 'undefined') return null;

  const show = (next: SettingsView) => {
    setView(next);
    writeSettingsView(next);
  };
  const onSecretClick = () => {
    const next = secretClick(clicks.current, Date.now());
    clicks.current = next.times;
    if (next.toggle) setHidden((h) => !h);
  };
  const reset = () => {
    setConfirmReset(false);
    display.setFontSize(16);
    display.setZoomLevel(100);
    if (props.ttsVolume !== undefined) props.onTtsVolumeChange?.(75);
    window.dispatchEvent(new Event(OVERLAY_RESET_GEOMETRY_EVENT));
  };
  const onUpdate = (report: UpdateReport) => {
    if (openRef.current) setUpdate(report);
  };

  const { materials: Materials, support: Support } = props.slots;
  const category: SettingsCategory | null = view === 'change-password' ? null : view;
  let content;
  switch (view) {
    case 'change-password':
      content = <PasswordChangeFlow email={props.userData?.email ?? ''} onBack={() => show('profile')} onDone={() => show('profile')} />;
      break;
    case 'profile':
      content = <ProfileView user={props.userData} onChangePassword={() => show('change-password')} />;
      break;
    case 'plan':
      content = <PlanView data={data} sessionCredit={{ minLeft: props.creditMinLeft, total: props.creditTotalMin }} onContactSupport={() => show('support')} />;
      break;
    case 'display':
      content = <DisplayCategory display={display} />;
      break;
    case 'audio':
      content = <AudioCategory {...props} desktopApp={desktopApp} />;
      break;
    case 'interpretation':
      content = <InterpretationCategory {...props} onMeetingChosen={() => setPttGuide(true)} />;
      break;
    case 'preferences':
      content = <PreferencesCategory />;
      break;
    case 'materials':
      content = <div data-settings-materials=""><Materials /></div>;
      break;
    case 'help':
      content = <HelpCategory />;
      break;
    case 'about':
      content = <AboutCategory hidden={hidden} version={data.version} update={update} onUpdate={onUpdate} />;
      break;
    case 'support':
      content = <div data-settings-support=""><Support onUnreadChange={props.onSupportUnreadChange} /></div>;
      break;
  }

  return createPortal(
    <>
      <div {...interactiveMarker} {...noDragMarker} data-settings-backdrop="" className="fixed inset-0 z-50 bg-transparent" onMouseDown={onClose} />
      <div className="pointer-events-none fixed inset-0 z-50 flex items-center justify-center">
        <DialogFocus>
          <div
            {...interactiveMarker}
            role="dialog"
            aria-modal="true"
            aria-label={t('ovTitleA') + t('ovTitleSecret') + t('ovTitleB')}
            data-settings-panel=""
            data-settings-view={view}
            onMouseDown={startOverlayDrag}
            className="pointer-events-auto flex flex-col overflow-hidden rounded-2xl border border-border bg-background text-foreground shadow-xl"
            style={{ width: 'min(720px, 94vw)', height: 'min(560px, 88vh)' }}
          >
            <header className="flex items-center justify-between border-b border-border px-4 py-2">
              <h2 className="text-base font-semibold">
                {t('ovTitleA')}
                <span data-settings-secret="" {...noDragMarker} className="cursor-text" onClick={onSecretClick}>{t('ovTitleSecret')}</span>
                {t('ovTitleB')}
              </h2>
              <div className="flex gap-1" {...noDragMarker}>
                <button type="button" data-settings-reset="" aria-label={t('ovReset')} title={t('ovReset')} className="rounded px-2 py-1 text-sm hover:bg-muted"
                  onClick={() => setConfirmReset(true)}>↺</button>
                <button type="button" data-settings-close="" aria-label={t('ovClose')} title={t('ovClose')} className="rounded px-2 py-1 text-sm hover:bg-muted"
                  onClick={onClose}>✕</button>
              </div>
            </header>
            <div className="flex min-h-0 flex-1">
              {/* The longest label's longest word ("Interpretation") fits the column, and the ten fit its
                  height at the default window size; a word that does not fit breaks rather than adding a
                  scrollbar over the last category. */}
              <nav className="flex w-32 shrink-0 flex-col gap-0.5 overflow-y-auto overflow-x-hidden border-r border-border p-2" {...noDragMarker}>
                {SETTINGS_CATEGORIES.map((c) => (
                  <button key={c.id} type="button" data-settings-category={c.id} aria-current={category === c.id ? 'page' : undefined}
                    className={`relative break-words rounded px-1.5 py-1 text-left text-sm ${category === c.id ? 'bg-muted font-semibold' : 'hover:bg-muted/60'}`}
                    onClick={() => show(c.id)}>
                    {t(c.label)}
                    {c.id === 'support' && (props.supportUnreadCount ?? 0) > 0 && (
                      <span data-support-unread="" className="absolute right-1 top-1.5 h-2 w-2 rounded-full bg-red-500" />
                    )}
                  </button>
                ))}
              </nav>
              <section className="min-h-0 flex-1 overflow-y-auto p-4" {...noDragMarker}>{content}</section>
            </div>
          </div>
        </DialogFocus>
      </div>
      {confirmReset && (
        <SmallDialog label={t('ovResetConfirmTitle')} onClose={() => setConfirmReset(false)}>
          <h3 className="font-semibold">{t('ovResetConfirmTitle')}</h3>
          <p className="my-3 text-sm">{t('ovResetConfirmBody')}</p>
          <div className="flex justify-end gap-2">
            <button type="button" className="rounded border border-border px-3 py-1 text-sm" onClick={() => setConfirmReset(false)}>{t('ovCancel')}</button>
            <button type="button" data-reset-confirm="" className="rounded bg-primary px-3 py-1 text-sm text-primary-foreground" onClick={reset}>{t('ovReset')}</button>
          </div>
        </SmallDialog>
      )}
      {pttGuide && (
        <SmallDialog label={t('ovPttGuideTitle')} onClose={() => setPttGuide(false)}>
          <h3 className="font-semibold">{t('ovPttGuideTitle')}</h3>
          <p className="my-2 text-sm">{t('ovPttKo')}</p>
          <p className="mb-3 text-sm">{t('ovPttRelease')}</p>
          <div className="flex justify-end">
            <button type="button" data-ptt-guide-close="" className="rounded bg-primary px-3 py-1 text-sm text-primary-foreground" onClick={() => setPttGuide(false)}>{t('ovClose')}</button>
          </div>
        </SmallDialog>
      )}
    </>,
    document.body,
  );
}
