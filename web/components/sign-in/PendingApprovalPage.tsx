'use client';

import { useRouter } from 'next/navigation';
import { useEffect, useState } from 'react';
import { Button, ClockIcon } from '@/components/ui';
import { apiPaths, readJson, restCall } from '@/lib/api';
import { loadStoredTokens, clearTokens } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';
import { notLoggedInRoute } from '@/lib/config/shell';
import { useLanguage } from '@/lib/i18n';
import { parseAdminEmail } from '@/lib/settings/plan-info';

async function loadUser(): Promise<UserProfile> {
  const response = await restCall(apiPaths.auth.user);
  if (!response.ok) throw new Error('Failed to fetch user data');
  const body = await readJson<{ data?: UserProfile }>(response);
  if (!body?.data) throw new Error('Failed to fetch user data');
  return body.data;
}

/** The administrator's address, nothing when the answer names none; a non-2xx answer counts as none. */
async function loadAdminEmail(): Promise<string | null> {
  const response = await restCall(apiPaths.user.affiliationAdmin);
  if (!response.ok) return null;
  return parseAdminEmail(await readJson<unknown>(response));
}

/** "/pending-approval": for a signed-in account of role "user" that waits for approval. */
export function PendingApprovalPage() {
  const router = useRouter();
  const { t } = useLanguage();
  const [email, setEmail] = useState('');
  const [adminEmail, setAdminEmail] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void loadStoredTokens().then(() => {
      // Two loads side by side; neither waits for the other.
      loadUser().then(
        (user) => {
          if (!live) return;
          if (user.is_approved || user.role !== 'user') router.push('/');
          else setEmail(user.email);
        },
        (error) => console.error('Failed to fetch user info:', error),
      );
      loadAdminEmail().then(
        (address) => live && setAdminEmail(address),
        (error) => console.error('Failed to fetch admin email:', error),
      );
    });
    return () => {
      live = false;
    };
  }, [router]);

  const checkStatus = async () => {
    try {
      const user = await loadUser();
      if (user.is_approved) router.push('/');
      else window.alert(t('apStillPending'));
    } catch (error) {
      console.error('Failed to check status:', error);
      window.alert(t('apCannotCheckStatus'));
    }
  };

  const logOut = () => {
    clearTokens();
    router.push(notLoggedInRoute());
  };

  return (
    <main data-pending-page className="flex min-h-screen items-center justify-center bg-[#eef5fc] px-4">
      <div className="w-full max-w-md rounded-xl bg-white p-8 text-center text-[#303030] shadow-lg">
        <div className="mx-auto mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-yellow-100 text-yellow-600">
          <ClockIcon className="h-8 w-8" />
        </div>
        <h1 className="mb-2 text-2xl font-bold">{t('apPendingTitle')}</h1>
        <p className="mb-6 text-sm text-gray-600">{t('apPendingDescription')}</p>
        <div className="mb-6 space-y-1 rounded-lg bg-gray-100 p-4 text-left text-sm">
          <p>
            <span className="font-medium">{t('apEmailColon')}</span> <span data-pending-email>{email}</span>
          </p>
          {adminEmail && (
            <p>
              <span className="font-medium">{t('apAdminContact')}</span>{' '}
              <a data-admin-email className="text-[#2166A4] underline" href={`mailto:${adminEmail}`}>
                {adminEmail}
              </a>
            </p>
          )}
        </div>
        <div className="flex flex-col gap-2">
          <Button className="w-full bg-[#2166A4] text-white hover:bg-[#2166A4]/90" onClick={() => void checkStatus()}>
            {t('apCheckStatus')}
          </Button>
          <Button variant="outline" className="w-full" onClick={logOut}>
            {t('apLogout')}
          </Button>
        </div>
        <hr className="my-6" />
        <p className="text-xs text-gray-500">{adminEmail ? t('apContactAdminEmail') : t('apContactAffiliationAdmin')}</p>
      </div>
    </main>
  );
}
