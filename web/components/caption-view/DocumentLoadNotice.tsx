'use client';

import { useLanguage } from '@/lib/i18n';
import type { DocumentLoad } from '@/lib/session/session-store';

/** The empty panel of a document whose stored segments are not in: loading, or failed with a retry. */
export function DocumentLoadNotice({ load, onRetry, className }: { load: Exclude<DocumentLoad, 'none'>; onRetry?: () => void; className: string }) {
  const { t } = useLanguage();
  if (load === 'loading') {
    return (
      <p data-document-load="loading" className={`px-4 py-6 text-center text-sm ${className}`}>
        {t('capDocumentLoading')}
      </p>
    );
  }
  return (
    <div data-document-load="failed" className={`flex flex-col items-center gap-2 px-4 py-6 text-center text-sm ${className}`}>
      <p>{t('capDocumentLoadFailed')}</p>
      {onRetry && (
        <button type="button" data-no-drag="" data-document-load-retry="" onClick={onRetry}
          className="rounded-full bg-neutral-500/30 px-3 py-1 text-xs font-semibold hover:bg-neutral-500/50">
          {t('capDocumentLoadRetry')}
        </button>
      )}
    </div>
  );
}
