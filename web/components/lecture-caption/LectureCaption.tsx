'use client';

import { usePathname } from 'next/navigation';
import { useState } from 'react';
import type { LectureCaptionProps } from '@/lib/overlay/start-settings';
import { useOverlayResetShortcut } from '@/lib/overlay/reset-shortcut';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { useSessionTranscript } from '@/lib/session-events/use-session-transcript';
import { SessionCaptions } from '@/components/caption-view/SessionCaptions';
import { RecordButton } from './RecordButton';

/**
 * The main application component: it owns the session engine and hands its state to the views
 * through the session context.
 */
export default function LectureCaption(_props: LectureCaptionProps) {
  useOverlayResetShortcut();
  const [store] = useState(() => createSessionStore());
  const transcript = useSessionTranscript(store);
  const onRecordRoute = usePathname() === '/r';
  return (
    <SessionProvider store={store}>
      <div className="fixed inset-x-0 top-0 bottom-16 flex flex-col">
        <SessionCaptions model={transcript.model} />
      </div>
      <RecordButton onRecordRoute={onRecordRoute} />
    </SessionProvider>
  );
}
