'use client';

import { useEffect } from 'react';
import { requestWindowShow } from '@/lib/window/show-window';
import { retryOrReload } from '@/lib/window/retry-or-reload';

// Replaces the whole document, so it cannot count on the style sheets: inline styles only.
export default function GlobalErrorBoundary({ error, reset }: { error: Error & { digest?: string }; reset: () => void }) {
  useEffect(() => {
    console.error('[Global Error]', error);
    requestWindowShow();
  }, [error]);

  return (
    <html lang="en">
      <body
        style={{
          margin: 0,
          minHeight: '100vh',
          background: '#fafafa',
          color: '#111',
          fontFamily: 'system-ui, -apple-system, "Segoe UI", sans-serif',
          display: 'flex',
          flexDirection: 'column',
          alignItems: 'center',
          justifyContent: 'center',
          gap: 16,
          padding: 24,
          boxSizing: 'border-box',
          textAlign: 'center',
        }}
      >
        <p style={{ margin: 0 }}>문제가 발생했어요. 앱을 다시 시작해 주세요.</p>
        <p style={{ margin: 0, fontSize: 14, color: '#555' }}>Something went wrong. Please restart the app.</p>
        <button
          type="button"
          onClick={() => retryOrReload(reset)}
          style={{ background: '#2166A4', color: '#fff', border: 'none', padding: '8px 16px', borderRadius: 6, cursor: 'pointer' }}
        >
          다시 시도 / Retry
        </button>
      </body>
    </html>
  );
}
