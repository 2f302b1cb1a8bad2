'use client';

import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useAudioPermissionContext } from '@/lib/audio-permission/audio-permission-context';
import { isDesktopApp } from '@/lib/config/shell';
import { useLanguage } from '@/lib/i18n';
import { hostDialogs, hostVirtualMicDriver, sleep } from './device-ports';
import { dispatchInstalled, PermissionGateModel, type GateView } from './permission-gate';

function localStorageOrNull(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export interface PermissionGate extends GateView {
  grantVirtualMic(): void;
  deferVirtualMic(): void;
  recheck(): void;
  reopen(): void;
  proceed(): void;
}

/** The gate of the session component: checks at start, on every focus of the window and on request. */
export function usePermissionGate(): PermissionGate {
  const { t } = useLanguage();
  const lookup = useRef(t);
  lookup.current = t;
  const { permissionState } = useAudioPermissionContext();
  const [model] = useState(
    () =>
      new PermissionGateModel({
        active: isDesktopApp(),
        driver: hostVirtualMicDriver,
        dialogs: hostDialogs,
        t: () => lookup.current,
        storage: localStorageOrNull(),
        sleep,
        reportInstalled: dispatchInstalled,
      }),
  );
  const view = useSyncExternalStore(
    (listener) => model.subscribe(listener),
    () => model.get(),
    () => model.get(),
  );

  useEffect(() => {
    if (!model.get().active) return;
    void model.check();
    // The web view raises the window's focus event when the host window gains the focus.
    const onFocus = () => void model.check();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, [model]);

  useEffect(() => model.notePermission(permissionState), [model, permissionState]);

  return {
    ...view,
    grantVirtualMic: () => void model.grantVirtualMic(),
    deferVirtualMic: () => model.deferVirtualMic(),
    recheck: () => void model.recheck(),
    reopen: () => model.reopen(),
    proceed: () => model.proceed(),
  };
}
