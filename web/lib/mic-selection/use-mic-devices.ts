'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { isDesktopApp } from '@/lib/config/shell';
import { listAudioDevices } from '@/lib/host/native-audio';
import { browserMicList, hostMicList, selectionAfterRefresh, type MicDevice } from './device-list';

export interface MicDevicesOptions {
  selectedId: string;
  select: (deviceId: string) => void;
}

// The labels of the last list, for the captures that find a host endpoint in the web view.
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
export function useMicDevices({ selectedId, select }: MicDevicesOptions) {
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
      const next = selectionAfterRefresh(latest.current.selectedId, list, defaultId);
      if (next !== latest.current.selectedId) latest.current.select(next);
    } catch (error) {
      console.error('[Audio Device] Failed to refresh device list:', error);
    } finally {
      if (!quiet) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  return { devices, loading, refresh };
}
