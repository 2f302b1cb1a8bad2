'use client';

import { useRouter } from 'next/navigation';
import { profilePictureUrl, type UserProfile } from '@/lib/auth/user-profile';
import { removeStoredToken } from '@/lib/auth/token-store';
import { notLoggedInRoute } from '@/lib/config/shell';
import { useLanguage } from '@/lib/i18n/LanguageProvider';

/** The account: picture, name, e-mail, affiliation, the password change and logging out. */
export function ProfileView({ user, onChangePassword }: { user: UserProfile | null; onChangePassword: () => void }) {
  const { t } = useLanguage();
  const router = useRouter();
  const logout = () => {
    removeStoredToken('accessToken');
    removeStoredToken('refreshToken');
    router.replace(notLoggedInRoute());
  };
  const row = (label: string, value: string) => (
    <div className="flex flex-col gap-1">
      <span className="text-xs text-muted-foreground">{label}</span>
      <span className="text-sm">{value}</span>
    </div>
  );
  return (
    <div data-settings-profile="" className="flex flex-col gap-3">
      <h3 className="text-base font-semibold">{t('setNavProfile')}</h3>
      <img data-profile-picture="" src={profilePictureUrl(user)} alt="" width={48} height={48} className="h-12 w-12 rounded-full object-cover" />
      {row(t('setName'), user?.name ?? '')}
      {row(t('setEmail'), user?.email ?? '')}
      <label className="flex flex-col gap-1">
        <span className="text-xs text-muted-foreground">{t('setAffiliation')}</span>
        <input disabled readOnly className="rounded-md border border-border bg-muted px-3 py-2 text-sm"
          value={user?.affiliation ? user.affiliation : t('setAffiliationUnassigned')} placeholder={t('setAffiliationPlaceholder')} />
      </label>
      <p className="text-xs text-muted-foreground">{t('setAffiliationNotice')}</p>
      <h4 className="text-sm font-semibold">{t('setAccount')}</h4>
      <div className="flex gap-2">
        <button type="button" data-change-password="" className="rounded-md border border-border px-3 py-1.5 text-sm" onClick={onChangePassword}>
          {t('setChangePassword')}
        </button>
        <button type="button" data-logout="" className="rounded-md border border-border px-3 py-1.5 text-sm text-red-500" onClick={logout}>
          {t('setLogout')}
        </button>
      </div>
    </div>
  );
}
