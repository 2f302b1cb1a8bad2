'use client';

// The browser layout's switch between the live captions and the AI summary, with the summary's
// tools while it shows: regenerate, the template choice and the template manager.
import { useEffect, useState } from 'react';
import { Button } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { useSession, useSessionStore, type SessionTab } from '@/lib/session';
import { toast } from '@/lib/toast/toast-store';
import { RefreshIcon } from './icons';
import { SummaryTemplateManager } from './SummaryTemplateManager';
import { useSummary } from './SummaryProvider';

export const STOP_RECORDING_FIRST = 'Please stop the recording to generate an AI summary.';

const TABS: ReadonlyArray<{ tab: SessionTab; label: string }> = [
  { tab: 'realtime', label: 'Real-time' },
  { tab: 'summary', label: 'AI Summary' },
];

export function SummaryTabBar({ onGenerate }: { onGenerate(): void }) {
  const { t } = useLanguage();
  const store = useSessionStore();
  const { state: session } = useSession();
  const { state, items, controller } = useSummary();
  const [managing, setManaging] = useState(false);
  const summaryTab = session.activeTab === 'summary';

  useEffect(() => {
    if (summaryTab) controller.tabOpened();
  }, [summaryTab, controller]);

  const choose = (tab: SessionTab) => {
    if (tab === 'summary' && store.get().isAudioRecording) {
      toast({ title: STOP_RECORDING_FIRST });
      return;
    }
    store.set({ activeTab: tab });
  };

  return (
    <div data-summary-tab-bar="" className="flex flex-wrap items-center gap-2 px-4 pt-2">
      <div role="tablist" className="inline-flex rounded-full bg-neutral-500/10 p-1">
        {TABS.map(({ tab, label }) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={session.activeTab === tab}
            onClick={() => choose(tab)}
            className={`rounded-full px-4 py-1 text-sm ${session.activeTab === tab ? 'bg-white shadow dark:bg-neutral-800' : 'text-neutral-500'}`}
          >
            {label}
          </button>
        ))}
      </div>
      {summaryTab && (
        <div data-summary-tools="" className="ml-auto flex items-center gap-2">
          {items.length > 0 && (
            <Button
              variant="ghost"
              size="icon"
              title={t('lyRegenerateSummary')}
              aria-label={t('lyRegenerateSummary')}
              disabled={state.loading || state.summarising}
              onClick={onGenerate}
            >
              <RefreshIcon className="h-4 w-4" />
            </Button>
          )}
          <select
            data-summary-template-select=""
            value={state.selectedTemplateId ?? ''}
            disabled={state.summarising}
            onChange={(event) => controller.chooseTemplate(event.target.value === '' ? null : event.target.value)}
            className="h-9 max-w-48 rounded-md border px-2 text-sm dark:bg-neutral-900"
          >
            <option value="">{t('smDefaultOption')}</option>
            {state.templates.map((template) => (
              <option key={template.id} value={template.id}>{template.name}</option>
            ))}
          </select>
          <Button variant="outline" size="sm" onClick={() => setManaging(true)}>
            <span className="hidden md:inline">{t('lyManageTemplates')}</span>
            <span className="md:hidden">{t('lyManage')}</span>
          </Button>
        </div>
      )}
      {managing && <SummaryTemplateManager templates={state.templates} controller={controller} onClose={() => setManaging(false)} />}
    </div>
  );
}
