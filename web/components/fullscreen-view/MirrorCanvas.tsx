'use client';

import { useEffect, useState } from 'react';
import { invokeCommand } from '@/lib/host/commands';
import { onVirtualDisplayReady } from '@/lib/devices/virtual-display-ready';
import { useLanguage } from '@/lib/i18n';
import { browserMirrorPage, MIRROR_POLL_MS, startMirrorFeed, type MirrorHost } from './mirror-feed';

const hostCapture: MirrorHost = {
  startCapture: () => invokeCommand('virtual_display_start_capture'),
  getFrame: () => invokeCommand('virtual_display_get_frame'),
  stopCapture: () => invokeCommand('virtual_display_stop_capture'),
};

/** The live mirror of the virtual display: its newest frame, fitted into the pane on black. */
export function MirrorCanvas({ pollIntervalMs = MIRROR_POLL_MS, host = hostCapture }: { pollIntervalMs?: number; host?: MirrorHost }) {
  const { t } = useLanguage();
  const [src, setSrc] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(
    () => startMirrorFeed(host, browserMirrorPage, { frame: setSrc, failed: setFailure }, pollIntervalMs, onVirtualDisplayReady),
    [host, pollIntervalMs],
  );

  return (
    <div data-mirror-canvas="" className="relative flex h-full w-full items-center justify-center overflow-hidden bg-black">
      {src && (
        <img
          src={src}
          alt={t('lyMirrorAlt')}
          draggable={false}
          className="block h-full w-full select-none object-contain"
        />
      )}
      {!src && failure === null && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-2 px-6 text-center text-slate-300">
          <p className="text-base font-medium">{t('lyCapturing')}</p>
          <p className="text-sm text-slate-400">{t('lyCaptureHint')}</p>
        </div>
      )}
      {!src && failure !== null && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-2 px-6 text-center">
          <p className="text-base font-medium text-red-400">{t('lyCaptureFailed')}</p>
          <p className="break-all text-sm text-slate-400">start_capture failed: {failure}</p>
        </div>
      )}
    </div>
  );
}
