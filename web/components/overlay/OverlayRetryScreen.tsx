'use client';

import { interactiveMarker } from '@/lib/overlay/markers';
import { startOverlayDrag } from '@/lib/window/overlay-drag';

/** Shown when the signed-in user could not be loaded; the button loads it again. */
export function OverlayRetryScreen({ onRetry }: { onRetry: () => void }) {
  return (
    <div
      {...interactiveMarker}
      role="alert"
      onMouseDown={startOverlayDrag}
      className="fixed inset-0 flex items-center justify-center p-6"
    >
      <div className="flex flex-col items-center gap-4 rounded-2xl bg-background/95 p-6 text-center text-foreground shadow-lg">
        <p className="text-base font-semibold">연결에 실패했어요. 네트워크를 확인하고 다시 시도해 주세요.</p>
        <p className="text-sm text-muted-foreground">Couldn’t connect. Check your network and try again.</p>
        <button
          type="button"
          onClick={onRetry}
          className="rounded-md bg-[#2166A4] px-4 py-2 text-sm text-white hover:bg-[#1c5990]"
        >
          다시 시도 / Retry
        </button>
      </div>
    </div>
  );
}
