'use client';

import Link from 'next/link';
import { LanguageSwitcher } from '@/components/LanguageSwitcher';
import { Logo } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';

export function LandingHeader({ logoLinksHome }: { logoLinksHome: boolean }) {
  const { t } = useLanguage();
  return (
    <header className="mx-auto flex w-full max-w-6xl items-center justify-between px-6 py-5">
      {logoLinksHome ? (
        <Link href="/landing" aria-label="Vemora" data-landing-logo>
          <Logo height={28} />
        </Link>
      ) : (
        <Logo height={28} data-landing-logo />
      )}
      <div className="flex items-center gap-3">
        <LanguageSwitcher />
        <Link href="/login" data-landing-login className="rounded-md px-4 py-2 text-sm font-medium hover:bg-gray-100">
          {t('login')}
        </Link>
        <Link
          href="/create-account"
          data-landing-signup
          className="rounded-md bg-[#2166A4] px-4 py-2 text-sm font-medium text-white hover:bg-[#2166A4]/90"
        >
          {t('signup')}
        </Link>
      </div>
    </header>
  );
}
