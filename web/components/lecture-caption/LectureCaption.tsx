'use client';

import { usePathname } from 'next/navigation';
import type { LectureCaptionProps } from '@/lib/overlay/start-settings';
import { useOverlayResetShortcut } from '@/lib/overlay/reset-shortcut';
import { SessionCaptions } from '@/components/caption-view/SessionCaptions';
import { inDesktopShell } from '@/lib/config/shell';
import { SessionProvider } from '@/lib/session';
import { useSessionTranscript } from '@/lib/session-events/use-session-transcript';
import { useSessionEngine } from '@/lib/session/use-session-engine';
import { ForcedUpdateDialog } from './ForcedUpdateDialog';
import { RecordButton } from './RecordButton';
import { StartErrorDialog } from './StartErrorDialog';

/**
 * The main application component: it owns the session engine and hands its state to the views
 * through the session context.
 */
export default function LectureCaption(props: LectureCaptionProps & { shouldStartRecording?: boolean }) {
  useOverlayResetShortcut();
  const store = useSessionEngine(props);
  const transcript = useSessionTranscript(store);
  const onRecordRoute = usePathname() === '/r';
  const shell = inDesktopShell();
  return (
    <SessionProvider store={store}>
      <div className="fixed inset-x-0 top-0 bottom-16 flex flex-col">
        <SessionCaptions model={transcript.model} />
      </div>
      <RecordButton onRecordRoute={onRecordRoute} />
      {shell && <StartErrorDialog />}
      {shell && <ForcedUpdateDialog />}
    </SessionProvider>
  );
}
