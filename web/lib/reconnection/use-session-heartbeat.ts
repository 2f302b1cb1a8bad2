'use client';

import { useEffect, useRef } from 'react';
import { sendReleaseBeacons } from '@/lib/media-server/release-beacons';
import { startHeartbeat } from './heartbeat';

export interface SessionHeartbeatProps {
  /** The recording is on (`isAudioRecording`). */
  active: boolean;
  getBackendSessionIds: () => string[];
  baseUrl: string;
  onDead: (endReason?: string) => void;
  onNetworkLost: () => void;
}

/**
 * The heartbeat while recording, and the release of the sessions when the page goes away for
 * good. A new recording or another base starts afresh.
 */
export function useSessionHeartbeat(props: SessionHeartbeatProps): void {
  const latest = useRef(props);
  latest.current = props;
  const { active, baseUrl } = props;
  useEffect(() => {
    if (!active) return;
    const stop = startHeartbeat({
      baseUrl,
      getBackendSessionIds: () => latest.current.getBackendSessionIds(),
      onDead: (reason) => latest.current.onDead(reason),
      onNetworkLost: () => latest.current.onNetworkLost(),
    });
    const onPageHide = () => sendReleaseBeacons(baseUrl, latest.current.getBackendSessionIds());
    window.addEventListener('pagehide', onPageHide);
    return () => {
      stop();
      window.removeEventListener('pagehide', onPageHide);
    };
  }, [active, baseUrl]);
}
