'use client';

import { useEffect, useState, type ReactNode } from 'react';
import { inDesktopShell } from '@/lib/config/shell';
import { loadStoredTokens } from '@/lib/auth/token-store';

/**
 * Renders its children once the desktop shell's copy of the tokens is loaded from the host, so
 * that every synchronous token read sees it; in a browser at once.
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
  return ready ? <>{children}</> : null;
}
