'use client';

import { usePathname } from 'next/navigation';
import { useState } from 'react';
import type { LectureCaptionProps } from '@/lib/overlay/start-settings';
import { useOverlayResetShortcut } from '@/lib/overlay/reset-shortcut';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { RecordButton } from './RecordButton';

/**
 * The main application component: it owns the session engine and hands its state to the views
 * through the session context.
 */
export default function LectureCaption(_props: LectureCaptionProps) {
  useOverlayResetShortcut();
  const [store] = useState(() => createSessionStore());
  const onRecordRoute = usePathname() === '/r';
  return (
    <SessionProvider store={store}>
      <RecordButton onRecordRoute={onRecordRoute} />
    </SessionProvider>
  );
}
