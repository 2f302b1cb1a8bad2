'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { isDesktopApp } from '@/lib/config/shell';
import { listAudioDevices } from '@/lib/host/native-audio';
import { browserMicList, browserSelection, hostMicList, selectionAfterRefresh, type MicDevice } from './device-list';

export const EMPTY_LIST_RETRY_MS = 250;

function storedDeviceId(): string | null {
  try {
    const stored = JSON.parse(window.localStorage.getItem('lc_last_settings') ?? 'null') as { audioDeviceId?: unknown } | null;
    return typeof stored?.audioDeviceId === 'string' ? stored.audioDeviceId : null;
  } catch {
    return null;
  }
}

export interface MicDevicesOptions {
  selectedId: string;
  select: (deviceId: string) => void;
  /** The microphone permission state: every change refreshes the list. */
  permissionState?: string;
}

// The labels of the last list, for the captures that find a host endpoint in the web view;
// process-wide, since the devices are the machine's.
const labels = new Map<string, string>();

/** The label the last list showed for `deviceId`, if any. */
export function knownMicLabel(deviceId: string): string | undefined {
  return labels.get(deviceId);
}

async function readList(): Promise<{ devices: MicDevice[]; defaultId?: string }> {
  if (isDesktopApp()) return hostMicList(await listAudioDevices());
  return { devices: browserMicList(await navigator.mediaDevices.enumerateDevices()) };
}

/** The microphone list, read at mount and on each refresh (a quiet one shows no loading state). */
export function useMicDevices({ selectedId, select, permissionState }: MicDevicesOptions) {
  const [devices, setDevices] = useState<MicDevice[]>([]);
  const [loading, setLoading] = useState(false);
  const latest = useRef({ selectedId, select });
  latest.current = { selectedId, select };

  const refresh = useCallback(async (quiet = false) => {
    if (!quiet) setLoading(true);
    try {
      const { devices: list, defaultId } = await readList();
      setDevices(list);
      labels.clear();
      list.forEach((d) => labels.set(d.deviceId, d.label));
      const next = isDesktopApp()
        ? selectionAfterRefresh(latest.current.selectedId, list, defaultId)
        : browserSelection(latest.current.selectedId, list, new URLSearchParams(window.location.search).get('deviceId'), storedDeviceId());
      if (next !== latest.current.selectedId) latest.current.select(next);
    } catch (error) {
      console.error('[Audio Device] Failed to refresh device list:', error);
    } finally {
      if (!quiet) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh, permissionState]);

  // Once the permission has settled, an empty list is read once more: the first read may come
  // before the devices are known.
  const empty = devices.length === 0;
  const settled = permissionState !== undefined && permissionState !== 'checking' && permissionState !== 'denied';
  useEffect(() => {
    if (!settled || !empty) return;
    const timer = setTimeout(() => void refresh(), EMPTY_LIST_RETRY_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per settled state, not at every change of the list
  }, [settled, refresh]);

  return { devices, loading, refresh };
}
