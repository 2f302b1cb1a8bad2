'use client';

import { useSearchParams } from 'next/navigation';
import { useTheme } from 'next-themes';
import { Suspense, useEffect } from 'react';
import { LanguageProvider } from '@/lib/i18n';
import { landingTab } from '@/lib/public-pages/landing';
import { LandingFooter } from './LandingFooter';
import { LandingHeader } from './LandingHeader';
import { LandingMain } from './LandingMain';
import { LegalDocument } from './LegalDocument';
import { privacyPolicy } from './privacy-policy';
import { SupportTab } from './SupportTab';
import { termsOfUse } from './terms-of-use';

/** "/landing": the public home page, with the privacy, support and terms tabs. */
export function LandingPage() {
  return (
    <LanguageProvider>
      <Suspense fallback={null}>
        <LandingContent />
      </Suspense>
    </LanguageProvider>
  );
}

function LandingContent() {
  const { setTheme } = useTheme();
  const tab = landingTab(useSearchParams().get('tab'));

  useEffect(() => setTheme('light'), [setTheme]);

  return (
    <div data-landing-page data-landing-view={tab ?? 'main'} className="min-h-screen bg-white text-[#111827]">
      <LandingHeader logoLinksHome={tab !== null} />
      {tab === null && <LandingMain />}
      {tab === 'privacy' && <LegalDocument document={privacyPolicy} />}
      {tab === 'terms' && <LegalDocument document={termsOfUse} />}
      {tab === 'support' && <SupportTab />}
      <LandingFooter />
    </div>
  );
}
