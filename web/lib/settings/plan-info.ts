// The plan, credit and administrator answers of the REST service, read defensively, and what the plan view
// draws of them.
import type { TextKey } from '@/lib/i18n/ui-texts';

export interface PlanData {
  eligible: boolean;
  planTier: string | null;
  subStatus: string | null;
  periodEnd: string | null;
  cancelAtPeriodEnd: boolean;
}

export interface CreditPair {
  minLeft: number;
  total: number;
}

export interface CreditData {
  base: CreditPair | null;
  topup: CreditPair | null;
  /** The flat form that the browser dialog reads too. */
  minLeft: number | null;
  totalCredits: number | null;
}

function record(value: unknown): Record<string, unknown> | null {
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

function text(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function numberOr0(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

/** The administrator's address from {data: {adminEmail}}; null when the answer names none. */
export function parseAdminEmail(body: unknown): string | null {
  return text(record(record(body)?.data)?.adminEmail);
}

export function parsePlans(body: unknown): PlanData {
  const root = record(body);
  const current = record(root?.current);
  return {
    // Only the boolean counts: a text "true" is not a subscription.
    eligible: root?.eligible === true,
    planTier: text(current?.planTier),
    subStatus: text(current?.subStatus),
    periodEnd: text(current?.periodEnd),
    cancelAtPeriodEnd: current?.cancelAtPeriodEnd === true,
  };
}

function pair(value: unknown): CreditPair | null {
  const r = record(value);
  return r ? { minLeft: numberOr0(r.minLeft), total: numberOr0(r.total) } : null;
}

export function parseCredit(body: unknown): CreditData {
  const root = record(body);
  const data = record(root?.data) ?? root;
  const flat = (v: unknown) => (v === undefined || v === null ? null : numberOr0(v));
  return { base: pair(data?.base), topup: pair(data?.topup), minLeft: flat(data?.minLeft), totalCredits: flat(data?.totalCredits) };
}

export function planTierKey(tier: string | null): TextKey {
  if (tier === 'basic') return 'setPlanBasic';
  if (tier === 'pro') return 'setPlanPro';
  if (tier === 'seminar') return 'setPlanSeminar';
  return 'setPlanFreeTrial';
}

/** The plan card's status line: its key and the date it names, or null for no line. */
export function planStatusLine(plan: PlanData, formatDate: (raw: string) => string): { key: TextKey; date?: string } | null {
  if (plan.subStatus === 'past_due') return { key: 'setPlanPastDue' };
  if (plan.cancelAtPeriodEnd && plan.periodEnd) return { key: 'setPlanCancelScheduled', date: formatDate(plan.periodEnd) };
  if (plan.subStatus === 'active' && plan.periodEnd) return { key: 'setPlanRenewsOn', date: formatDate(plan.periodEnd) };
  return null;
}

/** A period end as a local date; the raw text when it is no date. */
export function localDate(raw: string, locale?: string): string {
  const date = new Date(raw);
  return Number.isNaN(date.getTime()) ? raw : date.toLocaleDateString(locale);
}

/** The credit line's numbers and the bar's width in percent. */
export function creditGauge(minLeft: number, total: number): { minLeft: number; total: number; percent: number } {
  const shownTotal = Math.max(1, total);
  return { minLeft, total: shownTotal, percent: Math.min(100, Math.max(0, (minLeft / shownTotal) * 100)) };
}
