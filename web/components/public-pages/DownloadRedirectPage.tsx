'use client';

import { useSearchParams } from 'next/navigation';
import { Suspense, useEffect } from 'react';
import { LanguageSwitcher } from '@/components/LanguageSwitcher';
import { useLanguage } from '@/lib/i18n';
import { storeFor, storePages } from '@/lib/public-pages/store-target';

/** "/download": a phone goes to its store page; everyone else chooses one of both. */
export function DownloadRedirectPage() {
  // The query is read in the browser only, so the exported document holds no page content.
  return (
    <Suspense fallback={null}>
      <DownloadRedirect />
    </Suspense>
  );
}

function DownloadRedirect() {
  const { t } = useLanguage();
  const platform = useSearchParams().get('platform');

  useEffect(() => {
    const store = storeFor(platform, navigator.userAgent ?? '');
    if (store !== null) window.location.replace(storePages[store]);
  }, [platform]);

  return (
    <main data-download-page className="relative flex min-h-screen w-full items-center justify-center bg-white px-6 text-center">
      <div className="absolute right-6 top-6">
        <LanguageSwitcher />
      </div>
      <div className="flex w-full max-w-[720px] flex-col items-center gap-4">
        <h1 className="text-2xl font-bold text-[#111827]">{t('apRedirectingToStore')}</h1>
        <p className="text-[#6b7280]">{t('apCannotDetectDevice')}</p>
        <div className="mt-2 flex flex-row flex-wrap justify-center gap-3">
          <a
            data-store="ios"
            href={storePages.ios}
            className="rounded-lg bg-[#111827] px-5 py-3 font-semibold text-white"
          >
            {t('apDownloadFromAppStore')}
          </a>
          <a
            data-store="android"
            href={storePages.android}
            className="rounded-lg bg-[#22c55e] px-5 py-3 font-semibold text-[#071b0c]"
          >
            {t('apDownloadFromGooglePlay')}
          </a>
        </div>
        {/* A developer's hint: users of a release build never see it. */}
        {process.env.NODE_ENV === 'development' && (
          <p data-download-debug className="mt-4 text-xs text-[#9ca3af]">
            {t('apDebugPrefix')} <code>?platform=ios</code> {t('apDebugOr')} <code>?platform=android</code>{' '}
            {t('apDebugForce')}
          </p>
        )}
      </div>
    </main>
  );
}
