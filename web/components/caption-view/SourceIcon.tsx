import type { SegmentSource } from '@/lib/session-events/transcript-model';

/** A microphone for "mic", a speaker for "desktop", nothing otherwise. */
export function SourceIcon({ source }: { source: SegmentSource | undefined }) {
  if (source !== 'mic' && source !== 'desktop') return null;
  return (
    <svg data-source-icon={source} aria-hidden viewBox="0 0 24 24" className="mt-2 h-3.5 w-3.5 shrink-0 fill-none stroke-current text-white/60" strokeWidth={2}>
      {source === 'mic' ? (
        <path d="M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3zM5 11a7 7 0 0 0 14 0M12 18v3" />
      ) : (
        <path d="M4 9v6h4l5 4V5L8 9H4zM16 9a4 4 0 0 1 0 6M18.5 6.5a8 8 0 0 1 0 11" />
      )}
    </svg>
  );
}
