'use client';

import dynamic from 'next/dynamic';
import { useRouter } from 'next/navigation';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { AuthGuard } from '@/components/auth/AuthGuard';
import { useAudioPermissionContext } from '@/lib/audio-permission/audio-permission-context';
import { AuthError } from '@/lib/auth/auth-error';
import { clearTokens } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';
import { inDesktopShell, notLoggedInRoute } from '@/lib/config/shell';
import { mountOverlayWindow } from '@/lib/overlay/overlay-window';
import { readStartSettings, type StartSettings } from '@/lib/overlay/start-settings';
import { DocumentsSidebar, type SessionRelease } from '@/components/documents-sidebar/DocumentsSidebar';
import { MaterialsSidebarSection } from '@/components/materials/MaterialsSidebarSection';
import { SidebarFrameProvider } from '@/components/documents-sidebar/sidebar-frame';
import { BrowserLayout } from './BrowserLayout';
import { loadUserProfile } from './load-user-profile';
import { OverlayLoadingScreen } from './OverlayLoadingScreen';
import { OverlayRetryScreen } from './OverlayRetryScreen';
import { SettingsDialogSlot } from './SettingsDialogSlot';

// Fetched on demand, in the page only: the session's code is the bulk of the interface.
const LectureCaption = dynamic(() => import('@/components/lecture-caption/LectureCaption'), {
  ssr: false,
  loading: () => <OverlayLoadingScreen />,
});

// `guardLeaving`: set once the guard's own load failed and it sent the user to the login page.
function useUserGate(guardLeaving: { readonly current: boolean }) {
  const router = useRouter();
  const [user, setUser] = useState<UserProfile | null>(null);
  const [failed, setFailed] = useState(false);
  const live = useRef(true);

  const run = useCallback(async () => {
    setFailed(false);
    try {
      const profile = await loadUserProfile();
      if (!live.current) return;
      if (profile.role === 'user' && !profile.is_approved) {
        router.replace('/pending-approval');
        return;
      }
      setUser(profile);
    } catch (error) {
      if (!live.current) return;
      if (error instanceof AuthError) {
        clearTokens();
        // When the guard's load failed too, its login page is where the user ends.
        if (!guardLeaving.current) router.replace(notLoggedInRoute());
        return;
      }
      console.error('Failed to get user profile:', error);
      setFailed(true);
    }
  }, [router, guardLeaving]);

  useEffect(() => {
    live.current = true;
    void run();
    return () => {
      live.current = false;
    };
  }, [run]);

  return { user, failed, retry: run };
}

function useAudioPermissionLog() {
  const { permissionState, error } = useAudioPermissionContext();
  useEffect(() => {
    if (error) console.warn('[Overlay] Audio permission:', permissionState, error);
  }, [permissionState, error]);
}

function useSettingsDialogRequest(enabled: boolean) {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!enabled) return;
    const openDialog = () => setOpen(true);
    window.addEventListener('lc-open-settings-modal', openDialog);
    return () => window.removeEventListener('lc-open-settings-modal', openDialog);
  }, [enabled]);
  return [open, setOpen] as const;
}

/** The layout of "/" and "/r": the overlay window in the desktop shell, the sidebar layout in a browser. */
export function OverlayLayout({ children }: { children: ReactNode }) {
  const [shell] = useState(() => inDesktopShell());
  const [startSettings, setStartSettings] = useState<StartSettings | null>(null);
  const guardLeaving = useRef(false);
  const { user, failed, retry } = useUserGate(guardLeaving);
  const [settingsOpen, setSettingsOpen] = useSettingsDialogRequest(shell);
  const [sessionRelease] = useState<SessionRelease>(() => ({ current: null }));
  const toggleSettings = () => setSettingsOpen((open) => !open);
  useAudioPermissionLog();

  // Once, when the query is first available; later query changes keep the first settings.
  useEffect(() => {
    setStartSettings(readStartSettings(new URLSearchParams(window.location.search)));
  }, []);

  useEffect(() => (shell ? mountOverlayWindow() : undefined), [shell]);

  let content: ReactNode;
  if (user && startSettings) {
    const session = <LectureCaption {...startSettings} userData={user} sessionRelease={sessionRelease} />;
    const settings = <SettingsDialogSlot open={settingsOpen} onOpenChange={setSettingsOpen} user={user} />;
    content = shell ? (
      <>
        {session}
        {settings}
      </>
    ) : (
      <SidebarFrameProvider>
        <BrowserLayout sidebar={<DocumentsSidebar user={user} release={sessionRelease} onToggleSettings={toggleSettings}
          materials={<MaterialsSidebarSection onToggleSettings={toggleSettings} />} />}>
          {session}
          {settings}
        </BrowserLayout>
      </SidebarFrameProvider>
    );
  } else if (failed) {
    content = <OverlayRetryScreen onRetry={() => void retry()} />;
  } else {
    content = <OverlayLoadingScreen />;
  }

  return (
    <AuthGuard onLeaveForLogin={() => { guardLeaving.current = true; }}>
      {children}
      {content}
    </AuthGuard>
  );
}
