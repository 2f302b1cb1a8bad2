'use client';

import { usePathname } from 'next/navigation';
import { useEffect } from 'react';
import type { SessionRelease } from '@/components/documents-sidebar/DocumentsSidebar';
import type { LectureCaptionProps } from '@/lib/overlay/start-settings';
import { useOverlayResetShortcut } from '@/lib/overlay/reset-shortcut';
import { SessionCaptions } from '@/components/caption-view/SessionCaptions';
import { DeviceFlows } from '@/components/devices/DeviceFlows';
import { inDesktopShell } from '@/lib/config/shell';
import { SessionProvider } from '@/lib/session';
import { DocumentAreaProvider } from '@/lib/document-history/document-area-slot';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { useTranscriptVersion } from '@/lib/session-events/use-transcript-version';
import { useSessionEngine } from '@/lib/session-wiring/use-session-engine';
import { SessionControlBar } from '@/components/control-bar/SessionControlBar';
import { ForcedUpdateDialog } from './ForcedUpdateDialog';
import { RecordingAccount } from '@/components/recording-account/RecordingAccount';
import { ShareProvider } from '@/components/share/ShareProvider';
import { SummaryProvider } from '@/components/summary/SummaryProvider';
import { BrowserSession } from './BrowserSession';
import { StartErrorDialog } from './StartErrorDialog';
import { SettingsUserContext } from '@/components/settings/settings-user-context';
import { RecordingStoppedDialog } from './RecordingStoppedDialog';
import { SupportUnreadContext, useSupportUnreadCounter } from '@/lib/support/use-support-unread';

// Subscribes on its own, so a transcript change re-renders the account and not the whole session.
function TranscriptRecordingAccount({ model }: { model: TranscriptModel }) {
  const version = useTranscriptVersion(model);
  return <RecordingAccount transcriptionArray={model.transcriptionArray} interpretationVersion={version} model={model} />;
}

/**
 * The main application component: it owns the session engine and hands its state to the views
 * through the session context.
 */
export default function LectureCaption(props: LectureCaptionProps & { shouldStartRecording?: boolean; sessionRelease?: SessionRelease }) {
  useOverlayResetShortcut();
  const { store, transcript, account, mixer, deviceFlows } = useSessionEngine(props);
  // A new flow from outside the session ends a recording the way a Stop does.
  const { sessionRelease } = props;
  useEffect(() => {
    if (!sessionRelease) return;
    const release = async () => {
      if (store.get().phase !== 'idle') await store.actions.stopRealtimeSession(true);
    };
    sessionRelease.current = release;
    return () => {
      if (sessionRelease.current === release) sessionRelease.current = null;
    };
  }, [sessionRelease, store]);
  const onRecordRoute = usePathname() === '/r';
  const shell = inDesktopShell();
  const supportUnread = useSupportUnreadCounter(shell && !!props.userData);
  return (
    <SessionProvider store={store} account={account}>
      <SettingsUserContext.Provider value={props.userData}>
      <SupportUnreadContext.Provider value={supportUnread}>
      <ShareProvider user={props.userData}>
        <DeviceFlows flows={deviceFlows} mixer={mixer}>
          {shell ? (
            <DocumentAreaProvider>
              <SessionCaptions
                model={transcript.model}
                bar={<SessionControlBar onRecordRoute={onRecordRoute} />}
                inlineBar={<SessionControlBar onRecordRoute={onRecordRoute} inline />}
              />
              <TranscriptRecordingAccount model={transcript.model} />
              {/* No summary tab here: saved results and templates load in the background. */}
              <SummaryProvider />
            </DocumentAreaProvider>
          ) : (
            <BrowserSession model={transcript.model} onRecordRoute={onRecordRoute} />
          )}
          {shell && <StartErrorDialog />}
          {shell && <ForcedUpdateDialog />}
        </DeviceFlows>
      </ShareProvider>
      </SupportUnreadContext.Provider>
      <RecordingStoppedDialog />
      </SettingsUserContext.Provider>
    </SessionProvider>
  );
}
