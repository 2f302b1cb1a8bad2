'use client';

import { useEffect } from 'react';
import { requestWindowShow } from '@/lib/window/show-window';
import { retryOrReload } from '@/lib/window/retry-or-reload';

export default function AppErrorBoundary({ error, reset }: { error: Error & { digest?: string }; reset: () => void }) {
  useEffect(() => {
    console.error('[App Error]', error);
    requestWindowShow();
  }, [error]);

  return (
    <div
      data-overlay-interactive
      role="alert"
      className="fixed inset-0 z-[9999] flex flex-col items-center justify-center gap-4 bg-background p-6 text-center text-foreground"
    >
      <p className="text-base font-semibold">문제가 발생했어요. 다시 시도하거나 앱을 재시작해 주세요.</p>
      <p className="text-sm text-muted-foreground">Something went wrong. Please try again.</p>
      <button
        type="button"
        onClick={() => retryOrReload(reset)}
        className="rounded-md bg-[#2166A4] px-4 py-2 text-sm text-white hover:bg-[#1c5990]"
      >
        다시 시도 / Retry
      </button>
    </div>
  );
}
