'use client';

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { AudioPermissionContext, type AudioPermissionRecord } from '@/lib/audio-permission/audio-permission-context';
import { IOS_DEVICE_PATTERN } from '@/lib/config/shell';
import { useLanguage, type TextKey } from '@/lib/i18n';
import {
  audioInputs,
  deviceListChanged,
  isPermissionDenial,
  requestErrorKey,
  statusFromPermission,
  type AudioInputDevice,
  type PermissionStatus,
} from '@/lib/audio-permission/permission-model';

function platformOf(userAgent: string) {
  const isIOS = IOS_DEVICE_PATTERN.test(userAgent);
  const isAndroid = /Android/.test(userAgent);
  return { isIOS, isAndroid, isMobile: isIOS || isAndroid };
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) track.stop();
}

export function AudioPermissionProvider({ children }: { children: ReactNode }) {
  const { t } = useLanguage();
  // Failure texts use the UI language of the moment the failure happens.
  const lookup = useRef(t);
  useEffect(() => {
    lookup.current = t;
  }, [t]);
  const text = useCallback((key: TextKey, message?: string): string =>
    message === undefined ? lookup.current(key) : lookup.current(key, { message }), []);

  const [permissionState, setPermissionStateValue] = useState<PermissionStatus>('checking');
  const stateRef = useRef<PermissionStatus>('checking');
  const setPermissionState = useCallback((next: PermissionStatus) => {
    stateRef.current = next;
    setPermissionStateValue(next);
  }, []);

  const [devices, setDevicesValue] = useState<AudioInputDevice[]>([]);
  const devicesRef = useRef<AudioInputDevice[]>([]);
  const setDevices = useCallback((next: AudioInputDevice[]) => {
    devicesRef.current = next;
    setDevicesValue(next);
  }, []);

  const [error, setError] = useState<string | null>(null);
  const pendingRequest = useRef<Promise<boolean> | null>(null);
  const refreshing = useRef(false);
  const platform = useMemo(() => platformOf(typeof navigator === 'undefined' ? '' : navigator.userAgent), []);

  const enumerateDevices = useCallback(async () => {
    try {
      const next = audioInputs(await navigator.mediaDevices.enumerateDevices());
      if (deviceListChanged(devicesRef.current, next)) setDevices(next);
    } catch (e) {
      console.error('[Audio Permission] Enumeration error:', e);
      setError(text('mcDeviceEnumError'));
    }
  }, [setDevices, text]);

  const requestPermission = useCallback((): Promise<boolean> => {
    if (stateRef.current === 'granted') return enumerateDevices().then(() => true);
    if (pendingRequest.current) return pendingRequest.current;
    const attempt = async () => {
      setPermissionState('checking');
      setError(null);
      try {
        stopTracks(await navigator.mediaDevices.getUserMedia({ audio: true }));
        setPermissionState('granted');
        await enumerateDevices();
        return true;
      } catch (e) {
        setPermissionState('denied');
        console.error('[Audio Permission] Error:', e);
        const key = requestErrorKey(e);
        setError(key === 'mcMicAccessError' ? text(key, (e as Error).message) : text(key));
        return false;
      }
    };
    // Freed after it settles, never before it is taken: a failure before the first await
    // settles the attempt while it is still being started.
    const run = attempt().finally(() => {
      if (pendingRequest.current === run) pendingRequest.current = null;
    });
    pendingRequest.current = run;
    return run;
  }, [enumerateDevices, setPermissionState, text]);

  const refreshDevicesWithStream = useCallback(async (): Promise<boolean> => {
    if (typeof navigator === 'undefined' || !navigator.mediaDevices || refreshing.current) return false;
    refreshing.current = true;
    try {
      const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      setPermissionState('granted');
      setError(null);
      try {
        // Labels are only filled in while a stream is open.
        await enumerateDevices();
      } finally {
        stopTracks(stream);
      }
      return true;
    } catch (e) {
      console.error('[Audio Permission] refreshDevicesWithStream error:', e);
      if (isPermissionDenial(e)) {
        setPermissionState('denied');
        setError(text('mcMicDenied'));
      }
      return false;
    } finally {
      refreshing.current = false;
    }
  }, [enumerateDevices, setPermissionState, text]);

  useEffect(() => {
    const permissions = typeof navigator === 'undefined' ? undefined : navigator.permissions;
    if (!permissions?.query) {
      setPermissionState('prompt');
      return;
    }
    let mounted = true;
    let unwatch = () => {};
    const apply = (state: PermissionState) => {
      const next = statusFromPermission(state);
      setPermissionState(next);
      if (next === 'granted') void enumerateDevices();
      if (next === 'denied') setDevices([]);
    };
    permissions
      .query({ name: 'microphone' as PermissionName })
      .then((result) => {
        if (!mounted) return;
        apply(result.state);
        const onChange = () => apply(result.state);
        result.addEventListener('change', onChange);
        unwatch = () => result.removeEventListener('change', onChange);
      })
      .catch((e) => {
        console.warn('[Audio Permission] Permission query not supported:', e);
        if (mounted) setPermissionState('prompt');
      });

    const onDeviceChange = () => {
      if (stateRef.current === 'granted') void enumerateDevices();
    };
    navigator.mediaDevices?.addEventListener('devicechange', onDeviceChange);
    return () => {
      mounted = false;
      unwatch();
      navigator.mediaDevices?.removeEventListener('devicechange', onDeviceChange);
    };
  }, [enumerateDevices, setDevices, setPermissionState]);

  const value = useMemo<AudioPermissionRecord>(
    () => ({
      permissionState,
      devices,
      ...platform,
      requestPermission,
      enumerateDevices,
      refreshDevicesWithStream,
      error,
    }),
    [permissionState, devices, platform, requestPermission, enumerateDevices, refreshDevicesWithStream, error],
  );

  return <AudioPermissionContext.Provider value={value}>{children}</AudioPermissionContext.Provider>;
}
