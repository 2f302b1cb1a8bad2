// The credit calls of the REST service. Their answers are outside input: a field that is not a
// finite number counts as absent.
import { apiPaths, readJson, restCall } from '@/lib/api';

export interface CreditReading {
  minLeft?: number;
  totalCredits?: number;
}

function finite(value: unknown): number | undefined {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return typeof n === 'number' && Number.isFinite(n) ? n : undefined;
}

async function reading(response: Response): Promise<CreditReading> {
  const body = await readJson<Record<string, unknown>>(response);
  if (body === null || typeof body !== 'object') return {};
  return { minLeft: finite(body.minLeft), totalCredits: finite(body.totalCredits) };
}

/** GET the credit: null for a non-OK answer; throws when the request itself fails. */
export async function readCredit(): Promise<CreditReading | null> {
  const response = await restCall(apiPaths.user.credit);
  return response.ok ? reading(response) : null;
}

/** Charges one minute to the open document: null for a non-OK answer; throws when the request fails. */
export async function chargeOneMinute(docNum: string | undefined): Promise<CreditReading | null> {
  const response = await restCall(apiPaths.user.creditDecrease, 'POST', { docNum, elapsedMinute: 1 });
  return response.ok ? reading(response) : null;
}
