import type { DocumentLoad } from '@/lib/session/session-store';
import type { InterpretationEntry, TranscriptionEntry } from '@/lib/session-events/transcript-model';
import type { CaptionAlign } from '@/lib/overlay/display-preferences';

/** What the caption panel is drawn from, shared with the controls and hint line inside it. */
export interface OverlayCaptionsProps {
  transcriptionArray: readonly TranscriptionEntry[];
  interpretationArray: readonly InterpretationEntry[];
  interpretationVersion: number;
  textFontSize: number;
  align: CaptionAlign;
  /** True: docked in the overlay window; false: floating over the page (fullscreen). */
  inFlow: boolean;
  inputLangCode?: string;
  outputLangCode?: string;
  onFontSizeChange: (size: number) => void;
  onAlignChange: (align: CaptionAlign) => void;
  windowOpacity?: number;
  onWindowOpacityChange?: (opacity: number) => void;
  onMinimizeClick?: () => void;
  onExitClick?: () => void;
  pttHintText?: string | null;
  micWarnText?: string | null;
  onMicWarnDismiss?: () => void;
  noticeText?: string | null;
  noticeTone?: 'success' | 'warning';
  onNoticeDismiss?: () => void;
  /** A recording is starting or running: the start hint would ask for what is already done. */
  isRecording?: boolean;
  /** The open document's stored segments, while they are not in. */
  documentLoad?: DocumentLoad;
  onDocumentLoadRetry?: () => void;
}
