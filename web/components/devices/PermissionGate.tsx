'use client';

import { useState } from 'react';
import { DialogFocus } from '@/components/ui/dialog-focus';
import { CheckIcon, SpinnerIcon } from '@/components/ui/icons';
import { gateShown } from '@/lib/devices/permission-gate';
import type { PermissionGate as Gate } from '@/lib/devices/use-permission-gate';
import { useLanguage, type UiLanguage } from '@/lib/i18n';

const LANGUAGES: ReadonlyArray<[UiLanguage, string]> = [
  ['ko', '한국어'], ['en', 'English'], ['ja', '日本語'], ['zh', '中文'], ['vi', 'Tiếng Việt'],
];

function ShieldCheckIcon() {
  return (
    <svg viewBox="0 0 24 24" className="h-6 w-6" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden>
      <path d="M12 3l8 3v6c0 5-3.5 8-8 9-4.5-1-8-4-8-9V6l8-3z" />
      <path d="M8.5 12l2.5 2.5 4.5-5" />
    </svg>
  );
}

function MicIcon() {
  return (
    <svg viewBox="0 0 24 24" className="h-5 w-5" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden>
      <rect x="9" y="3" width="6" height="11" rx="3" />
      <path d="M5 11a7 7 0 0014 0M12 18v3" />
    </svg>
  );
}

function RecheckIcon({ spinning }: { spinning: boolean }) {
  return (
    <svg viewBox="0 0 24 24" className={`h-4 w-4${spinning ? ' animate-spin' : ''}`} fill="none" stroke="currentColor" strokeWidth={2} aria-hidden>
      <path d="M20 12a8 8 0 01-14 5.3M4 12a8 8 0 0114-5.3" />
      <path d="M18 3v4h-4M6 21v-4h4" />
    </svg>
  );
}

/** The overlay that asks for the virtual microphone before the first use. */
export function PermissionGate({ gate }: { gate: Gate }) {
  const { t, language, setLanguage } = useLanguage();
  const [confirming, setConfirming] = useState(false);
  if (!gateShown(gate)) return null;
  const busy = gate.busy !== null;
  const granted = gate.virtualMic === 'granted';

  const layer = (
    <div
      data-permission-gate=""
      data-overlay-interactive=""
      data-no-drag=""
      className="fixed inset-0 z-[60] flex items-center justify-center bg-black/70 p-4 text-white"
    >
      <div className="w-full max-w-md rounded-xl bg-neutral-900 p-5 shadow-xl">
        <div className="flex items-center gap-2 text-lg font-semibold"><ShieldCheckIcon />{t('pgTitle')}</div>
        <p className="mt-1 text-sm text-neutral-300">{t('pgSubtitle')}</p>

        <div className="mt-4 text-xs text-neutral-400">{t('ovLanguage')}</div>
        <div className="mt-1 flex flex-wrap gap-1">
          {LANGUAGES.map(([code, name]) => (
            <button
              key={code}
              type="button"
              data-gate-language={code}
              aria-pressed={language === code}
              className={`rounded px-2 py-1 text-xs ${language === code ? 'bg-blue-600' : 'bg-neutral-800 hover:bg-neutral-700'}`}
              onClick={() => setLanguage(code)}
            >
              {name}
            </button>
          ))}
        </div>

        <div data-gate-row="virtual_mic" className="mt-4 flex items-center gap-3 rounded-lg bg-neutral-800 p-3">
          <span className={granted ? 'text-green-400' : ''}>{granted ? <CheckIcon className="h-5 w-5" /> : <MicIcon />}</span>
          <div className="min-w-0 flex-1">
            <div className="text-sm font-medium">{t('pgVmicTitle')}</div>
            <div className="text-xs text-neutral-400">{t('pgVmicDesc')}</div>
          </div>
          {granted ? (
            <span data-gate-granted="" className="text-sm text-green-400">{t('pgStatusGranted')}</span>
          ) : (
            <button
              type="button"
              data-gate-install=""
              disabled={busy}
              className="rounded bg-blue-600 px-3 py-1 text-sm disabled:opacity-50"
              onClick={gate.grantVirtualMic}
            >
              {gate.busy === 'virtual_mic' ? <SpinnerIcon className="h-4 w-4 animate-spin" /> : t('pgInstall')}
            </button>
          )}
        </div>

        {!granted && gate.installError !== null && (
          <p data-gate-install-error="" role="alert" className="mt-3 max-h-24 overflow-y-auto whitespace-pre-line break-words text-xs text-red-300">
            {t('lcVirtualMicInstallFailed') + gate.installError}
          </p>
        )}

        {!granted && gate.virtualMicInstallFailed && !gate.virtualMicDeferred && (
          <div className="mt-3 text-xs text-neutral-300">
            <p>{t('pgVmicLaterHint')}</p>
            <button type="button" data-gate-later="" disabled={busy} className="mt-1 underline disabled:opacity-50" onClick={() => setConfirming(true)}>
              {t('pgLater')}
            </button>
          </div>
        )}

        <div className="mt-4 flex items-center justify-end gap-2">
          <button
            type="button"
            data-gate-recheck=""
            disabled={busy}
            className="flex items-center gap-1 rounded bg-neutral-800 px-3 py-1 text-sm disabled:opacity-50"
            onClick={gate.recheck}
          >
            <RecheckIcon spinning={gate.busy === 'recheck'} />
            {t('pgRecheck')}
          </button>
          {gate.forcedOpen && gate.allGranted && (
            <button type="button" data-gate-proceed="" className="rounded bg-blue-600 px-3 py-1 text-sm" onClick={gate.proceed}>
              {t('pgProceed')}
            </button>
          )}
        </div>
      </div>

      {confirming && (
        <DialogFocus>
          <div data-gate-defer-confirm="" className="fixed inset-0 flex items-center justify-center bg-black/50" onClick={() => setConfirming(false)}>
            <div className="w-full max-w-sm rounded-lg bg-neutral-900 p-4" onClick={(e) => e.stopPropagation()}>
              <div className="font-semibold">{t('pgVmicDeferConfirmTitle')}</div>
              <p className="mt-2 whitespace-pre-line text-sm text-neutral-300">{t('pgVmicDeferConfirmBody')}</p>
              <div className="mt-4 flex justify-end gap-2">
                <button type="button" data-gate-defer-cancel="" className="rounded bg-neutral-800 px-3 py-1 text-sm" onClick={() => setConfirming(false)}>
                  {t('pgVmicDeferCancel')}
                </button>
                <button
                  type="button"
                  data-gate-defer-ok=""
                  className="rounded bg-blue-600 px-3 py-1 text-sm"
                  onClick={() => {
                    setConfirming(false);
                    gate.deferVirtualMic();
                  }}
                >
                  {t('pgVmicDeferOk')}
                </button>
              </div>
            </div>
          </div>
        </DialogFocus>
      )}
    </div>
  );
  return <DialogFocus>{layer}</DialogFocus>;
}
