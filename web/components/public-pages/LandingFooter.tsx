'use client';

import Link from 'next/link';
import { supportEmail } from '@/lib/i18n/texts/deployment';
import { useLanguage } from '@/lib/i18n';

export function LandingFooter() {
  const { t } = useLanguage();
  return (
    <footer data-landing-footer className="border-t border-gray-200 bg-white px-6 py-10 text-sm text-gray-600">
      <div className="mx-auto flex w-full max-w-6xl flex-col gap-6 md:flex-row md:justify-between">
        <div className="flex flex-col gap-3">
          <div className="flex items-center gap-2">
            <img src="/icons/orvel_logo.png" alt="" width={28} height={28} style={{ width: 28, height: 28 }} />
            <span className="font-gmarket text-lg font-bold text-[#111827]">vemora</span>
          </div>
          <p>
            {t('footerSlogan')}
            <br />
            {t('footerSlogan2')}
          </p>
        </div>
        <div className="flex flex-col gap-2 md:items-end">
          <div className="flex gap-4">
            <Link href="/landing?tab=terms" data-footer-terms>
              {t('footerTerms')}
            </Link>
            <Link href="/landing?tab=privacy" data-footer-privacy>
              {t('footerPrivacy')}
            </Link>
          </div>
          <a href={`mailto:${supportEmail}`} data-footer-email>
            {supportEmail}
          </a>
        </div>
      </div>
      <hr className="mx-auto my-6 w-full max-w-6xl border-gray-200" />
      <p className="mx-auto w-full max-w-6xl">{t('footerCopyright')}</p>
    </footer>
  );
}
