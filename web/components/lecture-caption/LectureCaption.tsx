'use client';

import { usePathname } from 'next/navigation';
import type { LectureCaptionProps } from '@/lib/overlay/start-settings';
import { useOverlayResetShortcut } from '@/lib/overlay/reset-shortcut';
import { inDesktopShell } from '@/lib/config/shell';
import { SessionProvider } from '@/lib/session';
import { useSessionEngine } from '@/lib/session/use-session-engine';
import { SessionControlBar } from '@/components/control-bar/SessionControlBar';
import { ForcedUpdateDialog } from './ForcedUpdateDialog';
import { RecordingAccount } from '@/components/recording-account/RecordingAccount';
import { StartErrorDialog } from './StartErrorDialog';

/**
 * The main application component: it owns the session engine and hands its state to the views
 * through the session context.
 */
export default function LectureCaption(props: LectureCaptionProps & { shouldStartRecording?: boolean }) {
  useOverlayResetShortcut();
  const store = useSessionEngine(props);
  const onRecordRoute = usePathname() === '/r';
  const shell = inDesktopShell();
  return (
    <SessionProvider store={store}>
      <div className="fixed inset-x-0 bottom-0">
        <SessionControlBar onRecordRoute={onRecordRoute} />
      </div>
      <RecordingAccount />
      {shell && <StartErrorDialog />}
      {shell && <ForcedUpdateDialog />}
    </SessionProvider>
  );
}
