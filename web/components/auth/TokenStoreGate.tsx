'use client';

import { useEffect, useState, type ReactNode } from 'react';
import { inDesktopShell } from '@/lib/config/shell';
import { loadStoredTokens } from '@/lib/auth/token-store';
import { LoadingView } from '@/components/ui/loading-view';

/**
 * Renders its children once the desktop shell's copy of the tokens is loaded from the host, so
 * that every synchronous token read sees it; in a browser at once. Meanwhile the window shows
 * the loading view, not nothing: a keyring may take seconds to answer.
 */
export function TokenStoreGate({ children }: { children: ReactNode }) {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    if (!inDesktopShell()) {
      setReady(true);
      return;
    }
    let live = true;
    void loadStoredTokens().then(() => live && setReady(true));
    return () => {
      live = false;
    };
  }, []);
  return ready ? <>{children}</> : <LoadingView />;
}
