'use client';

import { useLanguage, type TextKey } from '@/lib/i18n';
import { interactiveMarker } from '@/lib/overlay/markers';
import type { ReconnectPhase } from './control-bar-props';

const TEXT: Record<Exclude<ReconnectPhase, 'idle'>, TextKey> = {
  waiting: 'lcReconnectWaiting',
  reconnecting: 'lcReconnecting',
  failed: 'lcReconnectFailed',
};

/** The reconnection state, floating centred above the bar; in a narrow window its text wraps. */
export function ReconnectBadge({ phase, onRetry }: { phase: ReconnectPhase; onRetry?: () => void }) {
  const { t } = useLanguage();
  if (phase === 'idle') return null;
  const failed = phase === 'failed';
  return (
    <div {...interactiveMarker} role="status" data-reconnect-badge={phase}
      className="absolute bottom-full left-1/2 mb-2 flex w-max max-w-[calc(100%-16px)] -translate-x-1/2 items-center gap-2 rounded-lg bg-neutral-900/90 px-3 py-1.5 text-xs text-white shadow">
      <span aria-hidden="true" className={failed ? 'h-2 w-2 shrink-0 rounded-full bg-red-500' : 'h-2 w-2 shrink-0 animate-pulse rounded-full bg-amber-400'} />
      <span>{t(TEXT[phase])}</span>
      {failed && onRetry && (
        <button type="button" onClick={onRetry} className="shrink-0 whitespace-nowrap rounded bg-white/15 px-2 py-0.5 font-medium hover:bg-white/25">
          {t('lcReconnectNow')}
        </button>
      )}
    </div>
  );
}
