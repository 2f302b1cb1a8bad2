'use client';

import { useRouter } from 'next/navigation';
import { useCallback, useEffect, useRef, useState } from 'react';
import { LanguageSwitcher } from '@/components/LanguageSwitcher';
import { Button, Logo, SpinnerIcon } from '@/components/ui';
import { startExternalLogin } from '@/lib/auth/external-login';
import { getStoredToken, loadStoredTokens, subscribeStoredTokens } from '@/lib/auth/token-store';
import type { Unlisten } from '@/lib/host';
import { LanguageProvider, useLanguage } from '@/lib/i18n';
import { useAuthFrameLock } from '@/lib/window/auth-frame-lock';

/** "/login": the browser sign-in, in its own language provider. */
export function LoginPage() {
  return (
    <LanguageProvider>
      <LoginContent />
    </LanguageProvider>
  );
}

function LoginContent() {
  useAuthFrameLock();
  const router = useRouter();
  const { t } = useLanguage();
  const [signedOut, setSignedOut] = useState(false);
  const [busy, setBusy] = useState(false);
  const subscription = useRef<Unlisten | null>(null);
  const run = useRef(0);

  useEffect(() => {
    let live = true;
    void loadStoredTokens().then(() => {
      if (!live) return;
      if (getStoredToken('accessToken')) router.push('/');
      else setSignedOut(true);
    });
    // A keyring that answered too late for the first screen may hold a sign-in after all.
    const unsubscribe = subscribeStoredTokens(() => {
      if (live && getStoredToken('accessToken')) router.push('/');
    });
    return () => {
      live = false;
      unsubscribe();
    };
  }, [router]);

  const removeSubscription = useCallback(() => {
    const unlisten = subscription.current;
    subscription.current = null;
    if (unlisten) void unlisten().catch(() => {});
  }, []);

  useEffect(() => () => removeSubscription(), [removeSubscription]);

  const signIn = useCallback(async () => {
    removeSubscription();
    setBusy(true);
    const mine = ++run.current;
    const own: { unlisten?: Unlisten; done?: boolean } = {};
    try {
      const unlisten = await startExternalLogin(() => {
        own.done = true;
        if (own.unlisten) {
          if (subscription.current === own.unlisten) subscription.current = null;
          void own.unlisten().catch(() => {});
        }
        router.push('/');
      });
      own.unlisten = unlisten;
      // A later click has started its own attempt meanwhile, or the callback came already.
      if (mine !== run.current || own.done) void unlisten().catch(() => {});
      else subscription.current = unlisten;
    } catch (error) {
      if (mine !== run.current) return;
      console.error('external auth failed', error);
      setBusy(false);
    }
  }, [removeSubscription, router]);

  if (!signedOut) return null;
  return (
    <main data-login-page className="relative flex min-h-screen w-full items-center justify-center bg-background">
      <button
        type="button"
        aria-label="Vemora"
        className="absolute left-8 top-7"
        onClick={() => router.push('/landing')}
      >
        <Logo height={28} />
      </button>
      <div className="absolute right-8 top-7">
        <LanguageSwitcher />
      </div>
      <div className="flex w-full max-w-[520px] flex-col items-center gap-4 px-6 text-center">
        <h1 className="text-3xl font-bold">{t('appWelcome')}</h1>
        <p className="text-muted-foreground">{t('browserAuthSubtitle')}</p>
        <Button
          size="lg"
          data-login-button
          data-busy={busy ? '1' : '0'}
          className="mt-4 w-full bg-[#2166A4] text-white hover:bg-[#2166A4]/90"
          onClick={() => void signIn()}
        >
          {busy ? (
            <>
              <SpinnerIcon className="h-4 w-4 animate-spin" />
              {t('openingBrowser')}
            </>
          ) : (
            t('login')
          )}
        </Button>
      </div>
    </main>
  );
}
