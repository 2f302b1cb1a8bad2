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
import { ignoreError } from '@/lib/errors/ignore-error';

/** "/login": the browser sign-in, in its own language provider. */
export function LoginPage() {
  return (
    <LanguageProvider>
      <LoginContent />
    </LanguageProvider>
  );
}

/** How long the button waits for the browser's callback before it is given back. */
export const SIGN_IN_WAIT_MS = 20_000;

/** Where a sign-in stands: waiting on the browser, or given back with the address to open by hand. */
type Attempt = { state: 'idle' } | { state: 'opening' } | { state: 'stuck'; why: 'browser-failed' | 'no-callback'; url: string };

function LoginContent() {
  useAuthFrameLock();
  const router = useRouter();
  const { t } = useLanguage();
  const [signedOut, setSignedOut] = useState(false);
  const [attempt, setAttempt] = useState<Attempt>({ state: 'idle' });
  const subscription = useRef<Unlisten | null>(null);
  const run = useRef(0);
  const waitTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const busy = attempt.state === 'opening';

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
    if (unlisten) void unlisten().catch((error) => ignoreError('a sign-in listener already gone needs no removal', error));
  }, []);

  useEffect(
    () => () => {
      clearTimeout(waitTimer.current);
      removeSubscription();
    },
    [removeSubscription],
  );

  // The endpoint still waits when the button is given back: the address opened by hand signs in.
  const giveBack = useCallback((mine: number, why: 'browser-failed' | 'no-callback', url: string) => {
    if (mine !== run.current) return;
    clearTimeout(waitTimer.current);
    setAttempt((now) => (now.state === 'stuck' && now.why === 'browser-failed' ? now : { state: 'stuck', why, url }));
  }, []);

  const signIn = useCallback(async () => {
    removeSubscription();
    clearTimeout(waitTimer.current);
    setAttempt({ state: 'opening' });
    const mine = ++run.current;
    const own: { unlisten?: Unlisten; done?: boolean; url?: string; failed?: boolean } = {};
    try {
      const started = await startExternalLogin(
        () => {
          own.done = true;
          if (own.unlisten) {
            if (subscription.current === own.unlisten) subscription.current = null;
            void own.unlisten().catch((error) => ignoreError('a sign-in listener already gone needs no removal', error));
          }
          clearTimeout(waitTimer.current);
          router.push('/');
        },
        (reason) => {
          console.error('[Login] the browser did not start:', reason);
          own.failed = true;
          if (own.url !== undefined) giveBack(mine, 'browser-failed', own.url);
        },
      );
      own.unlisten = started.unlisten;
      own.url = started.url;
      // A later click has started its own attempt meanwhile, or the callback came already.
      if (mine !== run.current || own.done) {
        void started.unlisten().catch((error) => ignoreError('a sign-in listener already gone needs no removal', error));
        return;
      }
      subscription.current = started.unlisten;
      if (own.failed) giveBack(mine, 'browser-failed', started.url);
      else waitTimer.current = setTimeout(() => giveBack(mine, 'no-callback', started.url), SIGN_IN_WAIT_MS);
    } catch (error) {
      if (mine !== run.current) return;
      console.error('external auth failed', error);
      setAttempt({ state: 'idle' });
    }
  }, [giveBack, removeSubscription, router]);

  // Escape gives the button back at once while the browser is awaited.
  useEffect(() => {
    if (!busy) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      clearTimeout(waitTimer.current);
      setAttempt({ state: 'idle' });
      removeSubscription();
      run.current += 1;
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [busy, removeSubscription]);

  if (!signedOut) return null;
  const stuck = attempt.state === 'stuck' ? attempt : null;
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
          ) : stuck?.why === 'no-callback' ? (
            t('openBrowserAgain')
          ) : (
            t('login')
          )}
        </Button>
        {stuck && stuck.url !== '' && <SignInAddress why={stuck.why} url={stuck.url} />}
      </div>
    </main>
  );
}

/** The sign-in page's address, to open in a browser by hand. */
function SignInAddress({ why, url }: { why: 'browser-failed' | 'no-callback'; url: string }) {
  const { t } = useLanguage();
  const field = useRef<HTMLInputElement>(null);
  const [copied, setCopied] = useState(false);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(url);
      setCopied(true);
    } catch {
      // Without the clipboard the address stays selected for the keyboard's copy.
      field.current?.select();
    }
  };
  return (
    <div data-sign-in-address={why} role={why === 'browser-failed' ? 'alert' : 'status'} className="flex w-full flex-col gap-2 text-left">
      <p className={why === 'browser-failed' ? 'text-sm text-red-600' : 'text-sm text-muted-foreground'}>
        {t(why === 'browser-failed' ? 'browserOpenFailed' : 'browserNoCallback')}
      </p>
      <div className="flex w-full gap-2">
        <input
          ref={field}
          readOnly
          value={url}
          aria-label={t('signInAddress')}
          onFocus={(e) => e.currentTarget.select()}
          className="min-w-0 flex-1 rounded-md border border-border bg-background px-2 py-1 text-xs"
        />
        <Button type="button" size="sm" data-copy-sign-in-address onClick={() => void copy()}>
          {copied ? t('addressCopied') : t('copyAddress')}
        </Button>
      </div>
    </div>
  );
}
