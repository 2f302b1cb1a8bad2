'use client';

import { useEffect, useState } from 'react';
import { apiPaths } from '@/lib/api/paths';
import { readJson, restCall } from '@/lib/api/rest';
import { parseAdminEmail, parseCredit, parsePlans, type CreditData, type PlanData } from '@/lib/settings/plan-info';
import { getAppVersion } from '@/lib/update/update-flow';
import { ignoreError } from '@/lib/errors/ignore-error';

export interface SettingsData {
  version: string | null;
  adminEmail: string | null;
  plan: PlanData | null;
  credit: CreditData | null;
}

const EMPTY: SettingsData = { version: null, adminEmail: null, plan: null, credit: null };

async function jsonOf(path: string): Promise<unknown> {
  const response = await restCall(path);
  if (!response.ok) throw new Error(`${path} answered ${response.status}`);
  return readJson<unknown>(response);
}

/** Every opening fetches the version, the administrator's e-mail, the plans and the credits. */
export function useSettingsData(open: boolean): [SettingsData, (change: Partial<SettingsData>) => void] {
  const [data, setData] = useState<SettingsData>(EMPTY);
  useEffect(() => {
    if (!open) return;
    let live = true;
    const merge = (change: Partial<SettingsData>) => {
      if (live) setData((d) => ({ ...d, ...change }));
    };
    setData(EMPTY);
    void getAppVersion().then((version) => merge({ version }));
    void jsonOf(apiPaths.user.affiliationAdmin)
      .then((body) => merge({ adminEmail: parseAdminEmail(body) }))
      .catch((error) => console.error('Failed to fetch admin email:', error));
    void Promise.all([jsonOf(apiPaths.billing.plans), jsonOf(apiPaths.user.credit)])
      .then(([plans, credit]) => merge({ plan: parsePlans(plans), credit: parseCredit(credit) }))
      .catch((error) => {
        console.error('Failed to fetch billing info:', error);
        // The credits alone may still be had for the non-subscriber card.
        void jsonOf(apiPaths.user.credit).then((credit) => merge({ credit: parseCredit(credit) })).catch((error) => ignoreError('the card shows without the credits: the billing failure is logged above', error));
      });
    return () => {
      live = false;
    };
  }, [open]);
  return [data, (change) => setData((d) => ({ ...d, ...change }))];
}
