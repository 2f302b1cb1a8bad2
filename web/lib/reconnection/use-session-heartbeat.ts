'use client';

import { useEffect, useRef } from 'react';
import { startHeartbeat } from './heartbeat';

export interface SessionHeartbeatProps {
  /** The recording is on (`isAudioRecording`). */
  active: boolean;
  getBackendSessionIds: () => string[];
  baseUrl: string;
  /** The page goes away for good: a release beacon for each session not released yet. */
  releaseByBeacon: () => void;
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
    const onPageHide = () => latest.current.releaseByBeacon();
    window.addEventListener('pagehide', onPageHide);
    return () => {
      stop();
      window.removeEventListener('pagehide', onPageHide);
    };
  }, [active, baseUrl]);
}
