'use client';

import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useLanguage } from '@/lib/i18n/LanguageProvider';
import type { TextKey } from '@/lib/i18n/ui-texts';
import { isVerificationCode, newPasswordError, passwordMeetsPolicy, passwordRequirements } from '@/lib/settings/password-policy';
import { resetPassword, sendResetCode, verifyResetCode, type PasswordCallResult } from '@/lib/settings/password-requests';

export const RESEND_COOLDOWN_MS = 60_000;

type Step = 'send-otp' | 'verify-otp' | 'reset-password';

const fieldClass = 'w-full rounded-md border border-border bg-background px-3 py-2 text-sm';
const buttonClass = 'w-full rounded-md bg-primary px-3 py-2 text-sm font-medium text-primary-foreground disabled:opacity-50';

/**
 * The password change: a code to the account's e-mail, the code back, then the new password.
 * The fields live only in this component's memory; a new mount (each opening) starts empty.
 */
export function PasswordChangeFlow({ email, onBack, onDone }: { email: string; onBack: () => void; onDone: () => void }) {
  const { t } = useLanguage();
  const [step, setStep] = useState<Step>('send-otp');
  const [code, setCode] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const resetToken = useRef<string | null>(null);
  const [error, setError] = useState('');
  const [coolingDown, setCoolingDown] = useState(false);
  const [busy, setBusy] = useState<'send' | 'verify' | 'reset' | null>(null);
  const cooldown = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      if (cooldown.current) clearTimeout(cooldown.current);
    };
  }, []);

  const failure = (result: Exclude<PasswordCallResult<unknown>, { ok: true }>, refusedKey: TextKey) =>
    setError(result.reason === 'network' ? t('setNetworkErrorRetry') : result.message ?? t(refusedKey));

  const send = async () => {
    if (busy || coolingDown) return;
    setBusy('send');
    const result = await sendResetCode(email);
    if (!mounted.current) return;
    setBusy(null);
    if (!result.ok) return failure(result, 'setSendOtpFailed');
    setError('');
    setStep('verify-otp');
    setCoolingDown(true);
    cooldown.current = setTimeout(() => mounted.current && setCoolingDown(false), RESEND_COOLDOWN_MS);
  };

  const verify = async () => {
    if (busy) return;
    if (!isVerificationCode(code)) return setError(t('setInvalidCodeFormat'));
    setBusy('verify');
    const result = await verifyResetCode(email, code);
    if (!mounted.current) return;
    setBusy(null);
    if (!result.ok) return failure(result, 'setInvalidCode');
    resetToken.current = result.value;
    setError('');
    setStep('reset-password');
  };

  const submit = async () => {
    if (busy) return;
    const refusal = newPasswordError(password, confirmation);
    if (refusal) return setError(t(refusal));
    setBusy('reset');
    const result = await resetPassword(resetToken.current ?? '', password);
    if (!mounted.current) return;
    setBusy(null);
    if (!result.ok) return failure(result, 'setPasswordChangeFailed');
    setError('');
    resetToken.current = null;
    window.alert(t('setPasswordChangeSuccess'));
    onDone();
  };

  const onEnter = (action: () => void) => (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      action();
    }
  };

  const errorLine = error !== '' && <p data-password-error="" className="text-sm text-red-500">{error}</p>;
  return (
    <div data-password-flow={step} className="flex flex-col gap-3">
      <div className="flex items-center gap-2">
        <button type="button" data-no-drag="" onClick={onBack} className="text-sm text-muted-foreground hover:underline">{t('setBack')}</button>
        <h3 className="text-base font-semibold">{t('setChangePasswordTitle')}</h3>
      </div>
      {step === 'send-otp' && (
        <>
          <p className="text-sm">{t('setSendOtpPrefix')}{email}{t('setSendOtpSuffix')}</p>
          <button type="button" data-password-send="" className={buttonClass} disabled={busy === 'send' || coolingDown} onClick={() => void send()}>
            {busy === 'send' ? t('setSending') : coolingDown ? t('setCodeSentResendable') : t('setSendCode')}
          </button>
          {errorLine}
        </>
      )}
      {step === 'verify-otp' && (
        <>
          <p className="text-sm">{t('setEnterOtpPrefix')}{email}{t('setEnterOtpSuffix')}</p>
          <input
            data-password-code=""
            className={`${fieldClass} text-center tracking-widest`}
            inputMode="numeric"
            autoComplete="one-time-code"
            maxLength={6}
            placeholder="000000"
            value={code}
            onChange={(e) => setCode(e.target.value.slice(0, 6))}
            onKeyDown={onEnter(() => void verify())}
          />
          {errorLine}
          <button type="button" data-password-verify="" className={buttonClass} disabled={busy === 'verify' || !isVerificationCode(code)} onClick={() => void verify()}>
            {busy === 'verify' ? t('setVerifying') : t('setVerifyCode')}
          </button>
          <button type="button" data-password-resend="" className="text-sm text-muted-foreground hover:underline disabled:opacity-50"
            disabled={busy === 'send' || coolingDown} onClick={() => void send()}>
            {coolingDown ? t('setResendInOneMinute') : t('setResend')}
          </button>
        </>
      )}
      {step === 'reset-password' && (
        <>
          <p className="text-sm">{t('setEnterNewPassword')}</p>
          <input data-password-new="" type="password" autoComplete="new-password" className={fieldClass}
            placeholder={t('setNewPasswordPlaceholder')} value={password} onChange={(e) => setPassword(e.target.value)} />
          <input data-password-confirm="" type="password" autoComplete="new-password" className={fieldClass}
            placeholder={t('setConfirmPasswordPlaceholder')} value={confirmation} onChange={(e) => setConfirmation(e.target.value)}
            onKeyDown={onEnter(() => void submit())} />
          <div className="text-xs">
            <p>{t('setPasswordRequirements')}</p>
            <ul>
              {passwordRequirements(password).map((r) => (
                <li key={r.key} data-requirement={r.key} data-met={r.met ? 'true' : 'false'} className={r.met ? 'text-green-600' : 'text-muted-foreground'}>
                  {t(r.key)}
                </li>
              ))}
            </ul>
          </div>
          {errorLine}
          <button type="button" data-password-submit="" className={buttonClass}
            disabled={busy === 'reset' || !passwordMeetsPolicy(password) || password !== confirmation} onClick={() => void submit()}>
            {busy === 'reset' ? t('setResetting') : t('setResetComplete')}
          </button>
        </>
      )}
    </div>
  );
}
