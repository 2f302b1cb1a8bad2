'use client';

import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Button, SpinnerIcon } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import type { ShareSource } from '@/lib/share/share-source';

const PASSWORD_LENGTH = 4;

/** Only the digits of an edit, at most four. */
export function passwordDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, PASSWORD_LENGTH);
}

type Failure = 'pwm4digit' | 'pwmIncorrect' | 'pwmError';

const LockIcon = () => (
  <svg aria-hidden="true" width="40" height="40" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" className="text-primary">
    <rect x="4" y="11" width="16" height="10" rx="2" />
    <path d="M8 11V7a4 4 0 0 1 8 0v4" />
  </svg>
);

export interface SharePasswordGateProps {
  shareCode: string;
  /** The password of the link, when it has one. */
  linkPassword: string | null;
  source: ShareSource;
  /** What shows once the password has been verified. */
  children: ReactNode;
}

/** The viewer's password form: nothing of the share shows before the service accepts the password. */
export function SharePasswordGate({ shareCode, linkPassword, source, children }: SharePasswordGateProps) {
  const { t } = useLanguage();
  const automatic = linkPassword !== null && linkPassword.length === PASSWORD_LENGTH;
  const [password, setPassword] = useState(automatic ? linkPassword : '');
  const [error, setError] = useState<Failure | null>(null);
  const [verifying, setVerifying] = useState(false);
  const [autoRunning, setAutoRunning] = useState(automatic);
  const [verified, setVerified] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const verify = async (value: string) => {
    setError(null);
    setVerifying(true);
    try {
      const accepted = await source.verify(shareCode, value);
      if (!live.current) return;
      if (accepted) setVerified(true);
      else {
        setError('pwmIncorrect');
        setPassword('');
      }
    } catch (failure) {
      console.error('Password verification error:', failure);
      if (live.current) setError('pwmError');
    } finally {
      if (live.current) {
        setVerifying(false);
        setAutoRunning(false);
      }
    }
  };

  // The link's password is verified once, on entry.
  const started = useRef(false);
  useEffect(() => {
    if (!automatic || started.current) return;
    started.current = true;
    void verify(linkPassword);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once on entry, with the link's password as it was then
  }, []);

  useEffect(() => {
    if (!autoRunning && !verified) field.current?.focus();
  }, [autoRunning, verified]);

  if (verified) return <>{children}</>;
  if (autoRunning) {
    return (
      <div role="status" data-share-verifying="" className="flex h-screen flex-col items-center justify-center gap-3">
        <SpinnerIcon className="h-6 w-6 animate-spin opacity-60" />
        <p className="text-sm text-neutral-500">{t('pwmVerifyingAccess')}</p>
      </div>
    );
  }

  const submit = () => {
    if (password.length < PASSWORD_LENGTH) {
      setError('pwm4digit');
      return;
    }
    void verify(password);
  };

  return (
    <div className="flex min-h-screen items-center justify-center bg-neutral-50 p-4 dark:bg-neutral-950">
      <form
        data-share-password-form=""
        className="w-full max-w-sm rounded-2xl bg-white p-6 shadow-lg dark:bg-neutral-900"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <div className="mb-4 flex flex-col items-center gap-2 text-center">
          <LockIcon />
          <h1 className="text-lg font-semibold">{t('pwmAccessTitle')}</h1>
          <p className="text-sm text-neutral-500">{t('pwmSubtitle')}</p>
        </div>
        <label htmlFor="share-password" className="mb-1 block text-sm font-medium">{t('shmAccessPassword')}</label>
        <input
          id="share-password"
          ref={field}
          type="password"
          inputMode="numeric"
          autoComplete="off"
          maxLength={PASSWORD_LENGTH}
          placeholder="0000"
          value={password}
          onChange={(event) => {
            setPassword(passwordDigits(event.target.value));
            setError(null);
          }}
          className="w-full rounded-md border px-3 py-2 text-center text-2xl tracking-[0.5em] dark:bg-neutral-800"
        />
        <p className="mt-1 text-xs text-neutral-500">{t('pwmEnterShared')}</p>
        {error && (
          <div role="alert" data-share-password-error={error} className="mt-3 rounded-md bg-red-50 px-3 py-2 text-sm text-red-700 dark:bg-red-950 dark:text-red-300">
            {t(error)}
          </div>
        )}
        <Button type="submit" className="mt-4 w-full" disabled={password.length !== PASSWORD_LENGTH || verifying}>
          {verifying ? t('pwmVerifying') : t('pwmAccess')}
        </Button>
        <p className="mt-4 text-center text-xs text-neutral-500">
          {t('shareCodeColonLabel')} <span data-share-code="" className="font-mono">{shareCode}</span>
        </p>
      </form>
    </div>
  );
}
