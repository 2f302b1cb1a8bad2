'use client';

import Link from 'next/link';
import type { ReactNode } from 'react';
import { mobileWebAddress } from '@/lib/i18n/texts/deployment';
import { useLanguage, type TextKey } from '@/lib/i18n';
import { mobileWebHref } from '@/lib/public-pages/landing';
import { FaqAccordion } from './FaqAccordion';
import { ShareCodeBox } from './ShareCodeBox';

const SmileIcon = () => (
  <svg viewBox="0 0 24 24" width={28} height={28} fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden>
    <circle cx="12" cy="12" r="10" />
    <path d="M8 14s1.5 2 4 2 4-2 4-2" />
    <line x1="9" y1="9" x2="9.01" y2="9" />
    <line x1="15" y1="9" x2="15.01" y2="9" />
  </svg>
);

const BoltIcon = () => (
  <svg viewBox="0 0 24 24" width={28} height={28} fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round" aria-hidden>
    <polygon points="13 2 3 14 12 14 11 22 21 10 12 10 13 2" />
  </svg>
);

const ChartIcon = () => (
  <img src="/icons/bar-chart-2.svg" alt="" width={28} height={28} />
);

const FEATURES: ReadonlyArray<{ icon: ReactNode; title: TextKey; description: TextKey }> = [
  { icon: <SmileIcon />, title: 'feature1Title', description: 'feature1Desc' },
  { icon: <BoltIcon />, title: 'feature2Title', description: 'feature2Desc' },
  { icon: <ChartIcon />, title: 'feature3Title', description: 'feature3Desc' },
];

const ctaClasses = 'inline-flex h-12 items-center rounded-lg bg-[#2166A4] px-7 font-semibold text-white hover:bg-[#2166A4]/90';

export function LandingMain() {
  const { t } = useLanguage();
  return (
    <main data-landing-main>
      <section className="mx-auto w-full max-w-5xl px-6 pb-12 pt-16 text-center">
        <h1 className="text-4xl font-bold leading-tight md:text-5xl">
          {t('heroTitle')}
          <br className="hidden lg:block" /> <span className="text-[#2166A4]">{t('heroTitleBrand')}</span>
        </h1>
        <p className="mx-auto mt-5 max-w-2xl text-lg text-gray-600">{t('heroSubtitle')}</p>
        <Link href="/create-account" data-landing-hero-cta className={`${ctaClasses} mt-8`}>
          {t('heroCta')}
        </Link>
        <ShareCodeBox />
        <div data-landing-mobile className="mx-auto mt-4 flex w-full max-w-md flex-col items-center gap-1 rounded-2xl bg-gray-50 p-4 text-sm">
          <span className="text-gray-600">{t('mobileAppPrompt')}</span>
          <a href={mobileWebHref(mobileWebAddress)} className="font-semibold text-[#2166A4]">
            {t('mobileAppCta')} →
          </a>
        </div>
        <video
          data-landing-demo
          className="mx-auto mt-12 w-full max-w-4xl rounded-2xl shadow-lg"
          src="/demo/demo_optimized.mp4"
          muted
          loop
          autoPlay
          playsInline
        />
      </section>

      <section data-landing-features className="bg-gray-50 px-6 py-16">
        <div className="mx-auto w-full max-w-5xl text-center">
          <p className="text-sm font-semibold uppercase tracking-wide text-[#2166A4]">{t('featuresLabel')}</p>
          <h2 className="mt-2 text-3xl font-bold">{t('featuresTitle')}</h2>
          <p className="mx-auto mt-3 max-w-2xl text-gray-600">{t('featuresSubtitle')}</p>
          <div className="mt-10 grid gap-6 md:grid-cols-3">
            {FEATURES.map((feature) => (
              <div key={feature.title} className="flex flex-col items-center gap-3 rounded-2xl bg-white p-6 text-center shadow-sm">
                <span className="text-[#2166A4]">{feature.icon}</span>
                <h3 className="text-lg font-semibold">{t(feature.title)}</h3>
                <p className="whitespace-pre-line text-sm text-gray-600">{t(feature.description)}</p>
              </div>
            ))}
          </div>
        </div>
      </section>

      <section data-landing-trial className="px-6 py-16">
        <div className="mx-auto flex w-full max-w-4xl flex-col items-center gap-4 rounded-3xl bg-[#2166A4]/5 p-10 text-center">
          <h2 className="text-3xl font-bold">{t('trialTitle')}</h2>
          <p className="text-gray-600">{t('trialSubtitle')}</p>
          <Link href="/create-account" data-landing-trial-cta className={ctaClasses}>
            {t('trialCta')}
          </Link>
        </div>
      </section>

      <FaqAccordion />
    </main>
  );
}
