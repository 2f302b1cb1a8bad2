'use client';

import { usePathname } from 'next/navigation';
import type { LectureCaptionProps } from '@/lib/overlay/start-settings';
import { useOverlayResetShortcut } from '@/lib/overlay/reset-shortcut';
import { useVirtualMicEnabled } from '@/lib/audio/virtual-mic-enabled';
import { SessionCaptions } from '@/components/caption-view/SessionCaptions';
import { inDesktopShell } from '@/lib/config/shell';
import { SessionProvider } from '@/lib/session';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { useSegmentTranslation } from '@/lib/segment-translation/use-segment-translation';
import { useSessionTranscript } from '@/lib/session-events/use-session-transcript';
import { useTranscriptVersion } from '@/lib/session-events/use-transcript-version';
import { useSessionEngine } from '@/lib/session/use-session-engine';
import { SessionControlBar } from '@/components/control-bar/SessionControlBar';
import { ForcedUpdateDialog } from './ForcedUpdateDialog';
import { RecordingAccount } from '@/components/recording-account/RecordingAccount';
import { BrowserSession } from './BrowserSession';
import { StartErrorDialog } from './StartErrorDialog';

// Subscribes on its own, so a transcript change re-renders the account and not the whole session.
function TranscriptRecordingAccount({ model }: { model: TranscriptModel }) {
  const version = useTranscriptVersion(model);
  return <RecordingAccount transcriptionArray={model.transcriptionArray} interpretationVersion={version} model={model} />;
}

/**
 * The main application component: it owns the session engine and hands its state to the views
 * through the session context.
 */
export default function LectureCaption(props: LectureCaptionProps & { shouldStartRecording?: boolean }) {
  useOverlayResetShortcut();
  useVirtualMicEnabled();
  const store = useSessionEngine(props);
  const transcript = useSessionTranscript(store);
  useSegmentTranslation(transcript.model);
  const onRecordRoute = usePathname() === '/r';
  const shell = inDesktopShell();
  return (
    <SessionProvider store={store}>
      {shell ? (
        <>
          <SessionCaptions model={transcript.model} bar={<SessionControlBar onRecordRoute={onRecordRoute} />} />
          <TranscriptRecordingAccount model={transcript.model} />
        </>
      ) : (
        <BrowserSession model={transcript.model} onRecordRoute={onRecordRoute} />
      )}
      {shell && <StartErrorDialog />}
      {shell && <ForcedUpdateDialog />}
    </SessionProvider>
  );
}
