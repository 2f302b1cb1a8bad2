'use client';

import type { LectureCaptionProps } from '@/lib/overlay/start-settings';
import { useOverlayResetShortcut } from '@/lib/overlay/reset-shortcut';

/**
 * The main application component: the session engine and its views mount here. Until they
 * exist it registers the overlay's reset shortcut and shows nothing, so the overlay lets the
 * mouse through everywhere.
 */
export default function LectureCaption(_props: LectureCaptionProps) {
  useOverlayResetShortcut();
  return null;
}
