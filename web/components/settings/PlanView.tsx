'use client';

import { openBillingPage } from '@/lib/config/shell';
import { useLanguage } from '@/lib/i18n/LanguageProvider';
import { supportEmail } from '@/lib/i18n/texts/deployment';
import { creditGauge, localDate, planStatusLine, planTierKey, type CreditPair } from '@/lib/settings/plan-info';
import type { SettingsData } from './use-settings-data';
import { ignoreError } from '@/lib/errors/ignore-error';

export interface PlanViewProps {
  data: SettingsData;
  /** The session's credit values (the non-subscriber card of the desktop panel). */
  sessionCredit?: { minLeft: number | null | undefined; total: number | null | undefined };
  /** The link-styled "customer support" switches to the Support category; plain text without it. */
  onContactSupport?: () => void;
  /** The browser dialog also shows the top-up line and always the non-subscriber bar. */
  browser?: boolean;
}

function CreditLine({ label, pair, testId }: { label?: string; pair: CreditPair; testId: string }) {
  const { t, language } = useLanguage();
  const gauge = creditGauge(pair.minLeft, pair.total);
  const n = (v: number) => v.toLocaleString(language);
  return (
    <div data-credit-line={testId} className="flex flex-col gap-1">
      <p className="text-sm">
        {label && <span>{label} </span>}
        <span data-credit-text="">{`${n(gauge.minLeft)} ${t('setMinLeftSuffix')} / ${n(gauge.total)} ${t('setMinSuffix')}`}</span>
      </p>
      <div className="h-2 w-full overflow-hidden rounded bg-muted">
        <div data-credit-bar="" className="h-full bg-primary" style={{ width: `${gauge.percent}%` }} />
      </div>
    </div>
  );
}

/** The plan and credits: a subscriber's card, or the credits with whom to ask for more. */
export function PlanView({ data, sessionCredit, onContactSupport, browser = false }: PlanViewProps) {
  const { t, language } = useLanguage();
  const plan = data.plan;
  let body;
  if (plan?.eligible) {
    const status = planStatusLine(plan, (raw) => localDate(raw, language));
    const base = data.credit?.base;
    body = (
      <div data-plan-card="subscriber" className="flex flex-col gap-2 rounded-lg border border-border p-3">
        <p data-plan-tier="" className="font-semibold">{t(planTierKey(plan.planTier))}</p>
        {base && <CreditLine label={t('setBaseCredit')} pair={base} testId="base" />}
        {browser && data.credit?.topup && <CreditLine label={t('setTopupCredit')} pair={data.credit.topup} testId="topup" />}
        {status && <p data-plan-status="" className="text-sm">{t(status.key, status.date ? { date: status.date } : undefined)}</p>}
        <button type="button" data-manage-plan="" className="rounded-md bg-primary px-3 py-1.5 text-sm text-primary-foreground"
          onClick={() => void openBillingPage().catch((error) => ignoreError('the billing page stays unopened and the button may be pressed again', error))}>
          {t('setManagePlanOnWeb')}
        </button>
        <p className="text-xs text-muted-foreground">{t('setBillingWebNotice')}</p>
        <p className="text-xs">
          {t('setCreditContactPrefix')}
          {onContactSupport && !browser ? (
            <button type="button" data-contact-support="" className="underline" onClick={onContactSupport}>{t('setCreditContactCenter')}</button>
          ) : (
            <span>{t('setCreditContactCenter')}</span>
          )}
          {t('setCreditContactJoin')}
          <a href={`mailto:${supportEmail}`} className="underline">{supportEmail}</a>
          {t('setCreditContactSuffix')}
        </p>
      </div>
    );
  } else {
    const minLeft = browser ? data.credit?.minLeft : sessionCredit?.minLeft;
    const total = browser ? data.credit?.totalCredits : sessionCredit?.total;
    const known = typeof minLeft === 'number' && typeof total === 'number';
    body = (
      <div data-plan-card="non-subscriber" className="flex flex-col gap-2 rounded-lg border border-border p-3">
        {(known || browser) && <CreditLine pair={{ minLeft: minLeft ?? 0, total: total ?? 0 }} testId="session" />}
        <p className="text-xs">
          {t('setCreditNoticePrefix')}
          {data.adminEmail ? <a href={`mailto:${data.adminEmail}`} className="underline">{data.adminEmail}</a> : t('setCreditNoticeAdmin')}
          {t('setCreditNoticeSuffix')}
        </p>
      </div>
    );
  }
  return (
    <div data-settings-plan="" className="flex flex-col gap-3">
      <h3 className="text-base font-semibold">{t('setNavPlan')}</h3>
      <h4 className="text-sm font-semibold">{t('setMyPlan')}</h4>
      {body}
    </div>
  );
}
