'use client';

import Link from 'next/link';
import { LanguageSwitcher } from '@/components/LanguageSwitcher';
import { Logo } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';

export function LandingHeader({ logoLinksHome }: { logoLinksHome: boolean }) {
  const { t } = useLanguage();
  return (
    // On a phone the header keeps one line: tighter padding, and no label breaks inside a word.
    <header className="mx-auto flex w-full max-w-6xl items-center justify-between gap-3 px-4 py-5 sm:px-6">
      {logoLinksHome ? (
        <Link href="/landing" aria-label="Vemora" data-landing-logo className="shrink-0">
          <Logo height={28} />
        </Link>
      ) : (
        <Logo height={28} data-landing-logo className="shrink-0" />
      )}
      <div className="flex items-center gap-2 sm:gap-3">
        <LanguageSwitcher />
        <Link href="/login" data-landing-login className="whitespace-nowrap rounded-md px-2.5 py-2 text-sm font-medium hover:bg-gray-100 sm:px-4">
          {t('login')}
        </Link>
        <Link
          href="/create-account"
          data-landing-signup
          className="whitespace-nowrap rounded-md bg-[#2166A4] px-2.5 py-2 text-sm font-medium text-white hover:bg-[#2166A4]/90 sm:px-4"
        >
          {t('signup')}
        </Link>
      </div>
    </header>
  );
}
