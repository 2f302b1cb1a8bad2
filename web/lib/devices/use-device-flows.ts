'use client';

// The session component's side of the device flows: the first check of the installed state,
// the traffic poll behind the status dot, the meeting watch and fullscreen mode's switch-on.
import { useEffect, useRef, useSyncExternalStore } from 'react';
import type { VirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import { inDesktopShell, isDesktopApp, isMacApp } from '@/lib/config/shell';
import { virtualMicIsLoaded } from '@/lib/host/native-audio';
import { activeMicrophoneConsumers, virtualMicConsumerApps, virtualMicConsumerPos } from '@/lib/host/virtual-devices';
import type { Translate } from '@/lib/i18n';
import type { DeviceFlowSet } from './device-flows';
import { startMeetingWatch } from './meeting-watch';
import { startTrafficPoll } from './traffic-poll';
import { trafficStatus, virtualMicDevice, type VirtualMicDeviceState } from './virtual-mic-state';

const serverSnapshot = virtualMicDevice.get();

/** The virtual microphone's state, re-rendering on each change. */
export function useVirtualMicDevice(): VirtualMicDeviceState & { trafficStatus: ReturnType<typeof trafficStatus> } {
  const state = useSyncExternalStore(virtualMicDevice.subscribe, virtualMicDevice.get, () => serverSnapshot);
  return { ...state, trafficStatus: trafficStatus(state) };
}

/** The part of the session's mixer that the status dot follows. */
export type MixerUpSignal = Pick<VirtualMicMixer, 'isUp' | 'onUpChange'>;

function useMixerUp(mixer: MixerUpSignal): boolean {
  return useSyncExternalStore(mixer.onUpChange, mixer.isUp, () => false);
}

export interface DeviceFlowOptions {
  t: Translate;
  meetingModeOn: boolean;
  fullscreenOn: boolean;
  turnFullscreenOff: () => void;
  /** The session's flows and mixer. */
  flows: Pick<DeviceFlowSet, 'setUpVirtualDisplay'>;
  mixer: MixerUpSignal;
}

export function useDeviceFlows(options: DeviceFlowOptions): void {
  const { meetingModeOn, fullscreenOn, flows } = options;
  const latest = useRef(options);
  latest.current = options;
  const desktop = isDesktopApp();
  const { installed } = useVirtualMicDevice();
  const mixerUp = useMixerUp(options.mixer);

  useEffect(() => {
    if (!desktop) return;
    let gone = false;
    virtualMicIsLoaded().then(
      (loaded) => {
        if (gone) return;
        virtualMicDevice.setInstalled(loaded === true);
        virtualMicDevice.setInstallCheckFinished();
      },
      () => {
        if (!gone) virtualMicDevice.setInstallCheckFinished();
      },
    );
    return () => {
      gone = true;
    };
  }, [desktop]);

  useEffect(() => {
    if (!(desktop && installed && mixerUp)) {
      virtualMicDevice.setTrafficActive(false);
      return;
    }
    const stop = startTrafficPoll({
      consumerPos: virtualMicConsumerPos,
      consumerApps: virtualMicConsumerApps,
      listsConsumers: !isMacApp(),
      onTrafficActive: (active) => virtualMicDevice.setTrafficActive(active),
    });
    return () => {
      stop();
      virtualMicDevice.setTrafficActive(false);
    };
  }, [desktop, installed, mixerUp]);

  useEffect(() => {
    if (!(desktop && installed && meetingModeOn)) return;
    return startMeetingWatch({
      activeConsumers: activeMicrophoneConsumers,
      t: (key) => latest.current.t(key),
      setNotice: (notice) => virtualMicDevice.setNotice(notice),
      now: () => Date.now(),
    });
  }, [desktop, installed, meetingModeOn]);

  useEffect(() => {
    if (!fullscreenOn || !inDesktopShell()) return;
    const controller = new AbortController();
    void flows.setUpVirtualDisplay(() => latest.current.turnFullscreenOff(), controller.signal);
    return () => controller.abort();
  }, [fullscreenOn, flows]);
}
