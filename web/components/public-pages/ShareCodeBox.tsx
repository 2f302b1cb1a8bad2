'use client';

import { useRouter } from 'next/navigation';
import { useState, type FormEvent } from 'react';
import { useLanguage } from '@/lib/i18n';
import { editedShareCode, SHARE_CODE_MAX_LENGTH, shareViewerPath } from '@/lib/public-pages/landing';

/** A share code leads to the live-share viewer, which asks for the password itself. */
export function ShareCodeBox() {
  const { t } = useLanguage();
  const router = useRouter();
  const [code, setCode] = useState('');
  const target = shareViewerPath(code);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (target !== null) router.push(target);
  };

  return (
    <form data-share-code onSubmit={submit} className="mx-auto mt-10 flex w-full max-w-md flex-col gap-3 rounded-2xl border border-gray-200 p-5">
      <p className="text-sm font-medium text-gray-700">{t('shareCodeTitle')}</p>
      <div className="flex gap-2">
        <input
          data-share-code-input
          value={code}
          maxLength={SHARE_CODE_MAX_LENGTH}
          placeholder={t('shareCodePlaceholder')}
          onChange={(event) => setCode(editedShareCode(event.target.value))}
          className="h-11 min-w-0 flex-1 rounded-md border border-gray-300 px-3 text-center font-mono tracking-widest"
        />
        <button
          type="submit"
          data-share-code-button
          disabled={target === null}
          className="h-11 rounded-md bg-[#2166A4] px-5 text-sm font-semibold text-white disabled:opacity-50"
        >
          {t('shareCodeButton')}
        </button>
      </div>
    </form>
  );
}
