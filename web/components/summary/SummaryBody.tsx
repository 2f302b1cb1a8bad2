'use client';

// The AI summary tab's body: a spinner while the request waits, the Generate card while there is
// nothing to show (saying so when the saved summary or a new one could not be had), else one box
// per item. Remote text is rendered as text only.
import { useListHeight } from '@/components/caption-view/CaptionList';
import { SpinnerIcon } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import { RefreshIcon } from './icons';
import { useSummary } from './SummaryProvider';

export function SummaryBody({ fontSize, onGenerate }: { fontSize: number; onGenerate(): void }) {
  const { t } = useLanguage();
  const { state, items, controller } = useSummary();
  const height = useListHeight();

  let content;
  if (state.loading) {
    content = (
      <div data-summary-loading="" className="flex h-full flex-col items-center justify-center gap-3 text-neutral-500">
        <SpinnerIcon className="h-6 w-6 animate-spin" />
        {t('lyGeneratingSummary')}
      </div>
    );
  } else if (items.length === 0 && !state.summarising) {
    content = (
      <>
        {state.failure !== null && (
          <div data-summary-failure={state.failure} role="alert" className="mb-3 flex flex-wrap items-center justify-center gap-2 text-sm text-neutral-500">
            <p>{t(state.failure === 'saved' ? 'smSavedLoadFailed' : 'smGenerateFailed')}</p>
            {state.failure === 'saved' && (
              <button type="button" data-summary-saved-retry="" onClick={() => controller.tabOpened()} className="font-semibold underline">
                {t('capDocumentLoadRetry')}
              </button>
            )}
          </div>
        )}
        <button
          type="button"
          data-summary-generate=""
          onClick={onGenerate}
          className="flex w-full flex-col items-center justify-center gap-3 rounded-xl border-2 border-dashed p-10 text-neutral-500 hover:bg-neutral-500/5"
        >
          <RefreshIcon className="h-6 w-6" />
          {t('smGenerateSummary')}
        </button>
      </>
    );
  } else {
    content = (
      <ul className="flex flex-col gap-3">
        {items.map((item, i) => (
          <li key={i} data-summary-item="" style={{ fontSize }} className="whitespace-pre-wrap break-words rounded-xl bg-neutral-500/10 px-4 py-3">
            {item}
          </li>
        ))}
      </ul>
    );
  }
  return (
    <div data-summary-body="" data-summarising={state.summarising ? '' : undefined} className="overflow-y-auto px-4 py-2" style={{ height }}>
      {content}
    </div>
  );
}
