'use client';

import type { ReactNode } from 'react';
import { LanguageProvider } from '@/lib/i18n';
import { AnalyticsInit } from '@/components/AnalyticsInit';
import { TokenStoreGate } from '@/components/auth/TokenStoreGate';
import { ShowWindowOnMount } from '@/components/ShowWindowOnMount';
import { StorageNotices } from '@/components/toast/StorageNotices';
import { Toaster } from '@/components/toast/Toaster';
import { UpdateDialog } from '@/components/update/UpdateDialog';
import { AudioPermissionProvider } from './AudioPermissionProvider';
import { ThemeProvider } from './ThemeProvider';

export function Providers({ children }: { children: ReactNode }) {
  return (
    <LanguageProvider>
      <ThemeProvider>
        <AudioPermissionProvider>
          <AnalyticsInit />
          <ShowWindowOnMount />
          {/* No page reads the tokens before the shell's protected store has answered. */}
          <TokenStoreGate>{children}</TokenStoreGate>
          <Toaster />
          <StorageNotices />
          <UpdateDialog />
        </AudioPermissionProvider>
      </ThemeProvider>
    </LanguageProvider>
  );
}
