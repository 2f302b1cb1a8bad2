'use client';

// Wires the pass-through to the page while the session component is mounted: the session's
// phase, the virtual microphone's installed state, the host's capture and the mixer.
import { useEffect } from 'react';
import { isDesktopApp, isMacApp } from '@/lib/config/shell';
import { virtualMicDevice } from '@/lib/devices/virtual-mic-state';
import { createNativeCaptureStream, startAudioCapture, stopAudioCapture } from '@/lib/host/native-audio';
import { knownMicLabel } from '@/lib/mic-selection/use-mic-devices';
import type { SessionStore } from '@/lib/session/session-store';
import type { IdleMicSlot } from './idle-mic-seam';
import { createIdlePassThrough, type PassThroughMixer } from './pass-through';
import { ignoreError } from '@/lib/errors/ignore-error';

/** `attach` hands the pass-through to the engine's idle-microphone slot while it lives; `mixer` is the session's. */
export function useIdlePassThrough(store: SessionStore, attach: IdleMicSlot['attach'], mixer: PassThroughMixer): void {
  useEffect(() => {
    if (!isDesktopApp()) return;
    const passThrough = createIdlePassThrough({
      sessionIdle: () => store.get().phase === 'idle',
      // Only the Mac app asks the user for the microphone; it is not wired here yet.
      conditionsMet: () => virtualMicDevice.get().installCheckFinished && !isMacApp(),
      isVirtualMicInstalled: () => virtualMicDevice.get().installed,
      selectedMic: () => {
        const id = store.get().selectedMicId;
        return { id, label: knownMicLabel(id) };
      },
      native: { createNativeCaptureStream, startAudioCapture, stopAudioCapture },
      media: {
        getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
        enumerateDevices: () => navigator.mediaDevices.enumerateDevices(),
      },
      mixer,
    });
    const detach = attach(passThrough);
    const refresh = () => void passThrough.refresh().catch((error) => ignoreError('the update logs its own failure and retries', error));
    let { phase } = store.get();
    let { installed, installCheckFinished } = virtualMicDevice.get();
    const unsubscribeStore = store.subscribe(() => {
      if (store.get().phase === phase) return;
      phase = store.get().phase;
      refresh();
    });
    const unsubscribeDevice = virtualMicDevice.subscribe(() => {
      const next = virtualMicDevice.get();
      if (next.installed === installed && next.installCheckFinished === installCheckFinished) return;
      ({ installed, installCheckFinished } = next);
      refresh();
    });
    refresh();
    return () => {
      unsubscribeStore();
      unsubscribeDevice();
      void passThrough.stop().catch((error) => ignoreError('the page is going: the pass-through releases what it can', error));
      detach();
    };
  }, [store, attach, mixer]);
}
