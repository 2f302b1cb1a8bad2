'use client';

import { useLanguage } from '@/lib/i18n';
import { interactiveMarker, noDragMarker } from '@/lib/overlay/markers';
import type { OverlayCaptionsProps } from './overlay-captions-props';

type HintLineProps = Pick<OverlayCaptionsProps, 'pttHintText' | 'micWarnText' | 'onMicWarnDismiss' | 'noticeText' | 'noticeTone' | 'onNoticeDismiss'>;

/** At most one pill: the notice, else the microphone warning, else the push-to-talk hint. */
export function HintLine({ pttHintText, micWarnText, onMicWarnDismiss, noticeText, noticeTone = 'warning', onNoticeDismiss }: HintLineProps) {
  const { t } = useLanguage();
  let text: string;
  let tone: string;
  let dismiss: (() => void) | undefined;
  if (noticeText) {
    [text, tone, dismiss] = [noticeText, noticeTone === 'success' ? 'bg-green-600/85' : 'bg-amber-500/85', onNoticeDismiss];
  } else if (micWarnText) {
    [text, tone, dismiss] = [micWarnText, 'bg-amber-500/85', onMicWarnDismiss];
  } else if (pttHintText) {
    [text, tone, dismiss] = [pttHintText, 'bg-black/70', undefined];
  } else {
    return null;
  }
  return (
    <div className="pointer-events-none absolute inset-x-0 bottom-2 flex justify-center">
      <div {...interactiveMarker} {...noDragMarker} data-hint-line="" className={`pointer-events-auto flex items-center gap-2 rounded-full px-3 py-1 text-xs text-white ${tone}`}>
        <span>{text}</span>
        {dismiss && (
          <button type="button" aria-label={t('lcClose')} onClick={dismiss} className="opacity-80 hover:opacity-100">
            ×
          </button>
        )}
      </div>
    </div>
  );
}
