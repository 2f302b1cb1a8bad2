'use client';

import { createContext, useContext, useEffect } from 'react';
import type { AudioInputDevice, PermissionStatus } from './permission-model';

export interface AudioPermissionRecord {
  permissionState: PermissionStatus;
  devices: AudioInputDevice[];
  isIOS: boolean;
  isAndroid: boolean;
  isMobile: boolean;
  requestPermission: () => Promise<boolean>;
  enumerateDevices: () => Promise<void>;
  refreshDevicesWithStream: () => Promise<boolean>;
  error: string | null;
}

export const AudioPermissionContext = createContext<AudioPermissionRecord | null>(null);

export function useAudioPermissionContext(): AudioPermissionRecord {
  const value = useContext(AudioPermissionContext);
  if (!value) throw new Error('useAudioPermissionContext must be used within an AudioPermissionProvider');
  return value;
}

/** The permission record; with `autoRequest`, asks for the microphone whenever the state is "prompt". */
export function useAudioPermission({ autoRequest = false }: { autoRequest?: boolean } = {}): AudioPermissionRecord {
  const record = useAudioPermissionContext();
  const { permissionState, requestPermission } = record;
  useEffect(() => {
    if (autoRequest && permissionState === 'prompt') void requestPermission();
  }, [autoRequest, permissionState, requestPermission]);
  return record;
}
