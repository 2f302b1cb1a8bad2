'use client';

// Wires the session engine to the page: the real capture, mixer, media server and host, the
// mount-time questions (app channel, app version, minimum version, ICE list), the settings
// store, the timers and window events, the reconnection's heartbeat, the idle pass-through, the
// auto-start on "/r" and the window close.
import { usePathname, useRouter, useSearchParams } from 'next/navigation';
import { useEffect, useRef, useState } from 'react';
import { useIdlePassThrough } from '@/lib/idle-mic/use-idle-pass-through';
import type { VirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import type { UserProfile } from '@/lib/auth/user-profile';
import { webRtcServers } from '@/lib/config/app-config';
import type { DeviceFlowSet } from '@/lib/devices/device-flows';
import { inDesktopShell, isDesktopApp } from '@/lib/config/shell';
import { hostApp } from '@/lib/host/app';
import { invokeCommand } from '@/lib/host/commands';
import { listen } from '@/lib/host/events';
import { currentWindow } from '@/lib/host/window';
import { useLanguage } from '@/lib/i18n';
import type { StartSettings } from '@/lib/overlay/start-settings';
import { useReconnection } from '@/lib/reconnection/use-reconnection';
import type { SessionTranscript } from '@/lib/session-events/session-transcript';
import type { AccountSlot } from '@/lib/session/account-slot';
import { requiredMinVersion } from '@/lib/session/forced-update';
import { writeLastSettings } from '@/lib/session/last-settings';
import type { SeamContext } from '@/lib/session/seams';
import type { SessionStore } from '@/lib/session/session-store';
import { createCloseHandler } from '@/lib/session/window-close';
import { wireSession } from './wire-session';
import { ignoreError } from '@/lib/errors/ignore-error';

export const CLOSE_REQUESTED_EVENT = 'close-requested';

export interface SessionEngineProps extends StartSettings {
  userData: UserProfile | null;
  shouldStartRecording?: boolean;
}

/** What the session component renders with: the store, the transcript, the account's slot, the mixer and the device flows. */
export interface PageSession {
  store: SessionStore;
  transcript: SessionTranscript;
  account: AccountSlot;
  mixer: VirtualMicMixer;
  deviceFlows: DeviceFlowSet;
}

/** Dispatched with {enabled} once at the start and on every change of the fullscreen flag. */
export const FULLSCREEN_MODE_EVENT = 'lc-fullscreen-mode-changed';

export function useSessionEngine(props: SessionEngineProps): PageSession {
  const router = useRouter();
  const pathname = usePathname();
  const searchParams = useSearchParams();
  const { t } = useLanguage();
  const docNum = searchParams.get('doc_num');
  const context = useRef<Omit<SeamContext, 'store'>>(null as unknown as SeamContext);
  context.current = { user: props.userData, docNum, navigate: (url) => router.push(url), t };
  const [{ store, engine, iceServers, transcript, account, reconnection, idleMic, mixer, deviceFlows }] = useState(() => wireSession(props, context));

  // Settings merge into the stored object on every change; the recording flag and the
  // fullscreen flag go out as events, once at the start and on every change.
  useEffect(() => {
    let { settings, isAudioRecording } = store.get();
    window.dispatchEvent(new CustomEvent('lc-recording-changed', { detail: { recording: isAudioRecording } }));
    window.dispatchEvent(new CustomEvent(FULLSCREEN_MODE_EVENT, { detail: { enabled: settings.isFullscreenMode } }));
    return store.subscribe(() => {
      const next = store.get();
      if (next.settings !== settings) writeLastSettings(next.settings);
      if (next.isAudioRecording !== isAudioRecording) {
        window.dispatchEvent(new CustomEvent('lc-recording-changed', { detail: { recording: next.isAudioRecording } }));
      }
      if (next.settings.isFullscreenMode !== settings.isFullscreenMode) {
        window.dispatchEvent(new CustomEvent(FULLSCREEN_MODE_EVENT, { detail: { enabled: next.settings.isFullscreenMode } }));
      }
      ({ settings, isAudioRecording } = next);
    });
  }, [store]);

  // Mount-time questions of the desktop shell.
  useEffect(() => {
    if (!inDesktopShell()) return;
    let live = true;
    invokeCommand('get_app_channel')
      .then((channel) => {
        if (live && channel === 'beta') store.set({ appChannel: 'beta', webRtcBase: webRtcServers[1].value });
      })
      .catch((error) => ignoreError('without the channel the page stays on the release servers', error));
    if (isDesktopApp()) {
      void requiredMinVersion({ base: store.get().webRtcBase, getAppVersion: () => hostApp.version() }).then(({ minVersion, appVersion }) => {
        if (!live) return;
        if (appVersion !== null && store.get().appVersion === null) store.set({ appVersion });
        if (minVersion !== null) engine.openForcedUpdate(minVersion);
      });
    }
    return () => {
      live = false;
    };
  }, [store, engine]);

  // Another document: a fresh ICE list in the background, the elapsed time from zero.
  useEffect(() => {
    iceServers.prefetch();
    store.set({ elapsedSeconds: 0 });
  }, [docNum, iceServers, store]);

  const recording = useRecordingFlag(store);
  useEffect(() => {
    if (!recording) return;
    const timer = setInterval(() => store.set({ elapsedSeconds: store.get().elapsedSeconds + 1 }), 1000);
    const confirmLeave = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', confirmLeave);
    return () => {
      clearInterval(timer);
      window.removeEventListener('beforeunload', confirmLeave);
    };
  }, [recording, store]);

  // Auto-start on "/r", when asked by the property or by "rec=true" while the mark is set.
  const rec = searchParams.get('rec') === 'true';
  useEffect(() => {
    if (!(props.shouldStartRecording || rec) || !engine.takeAutoStartMark()) return;
    if (rec) {
      const rest = new URLSearchParams(searchParams.toString());
      rest.delete('rec');
      const search = rest.toString();
      router.replace(search ? `${pathname}?${search}` : pathname);
    }
    engine.autoStart().catch((error) => console.error('[WebRTC] auto-start failed:', error));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- on another document, or when "rec=true" arrives without one; the cleared mark keeps the route replacement from starting again
  }, [docNum, rec]);

  // Window close held while the recording holds server sessions or while the idle microphone or
  // the mixer is up.
  useEffect(() => {
    if (!inDesktopShell()) return;
    const handle = createCloseHandler({
      holdsSessions: () => engine.holdsSessions(),
      isIdleMicOrMixerUp: () => idleMic.seam.isUp() || mixer.isUp(),
      stopForExit: () => engine.stopForExit(),
      stopIdleMic: () => idleMic.seam.stop(),
      destroy: () => void currentWindow().destroy().catch((error) => ignoreError('the window is already gone', error)),
    });
    let unlisten: (() => Promise<void>) | null = null;
    let live = true;
    listen(CLOSE_REQUESTED_EVENT, () => handle())
      .then((stop) => {
        if (live) unlisten = stop;
        else void stop();
      })
      .catch((error) => ignoreError('without the listener a close goes ahead without the release of the page', error));
    return () => {
      live = false;
      void unlisten?.().catch((error) => ignoreError('a listener already gone needs no removal', error));
    };
  }, [store, engine, idleMic, mixer]);

  // What a killed run left open goes first. When the component goes away (a logout, an expired
  // sign-in) the recording ends as on a window close, and then the idle microphone.
  useEffect(() => {
    engine.releaseLeftSessions();
    return () => {
      const recorded = engine.holdsSessions() ? engine.stopForExit() : Promise.resolve();
      void recorded.finally(() => idleMic.seam.stop().catch((error) => ignoreError('the page is going: the idle microphone releases what it can', error)));
    };
  }, [engine, idleMic]);
  useIdlePassThrough(store, idleMic.attach, mixer);
  useReconnection(store, reconnection);

  return { store, transcript, account, mixer, deviceFlows };
}

function useRecordingFlag(store: SessionStore): boolean {
  const [recording, setRecording] = useState(store.get().isAudioRecording);
  useEffect(() => store.subscribe(() => setRecording(store.get().isAudioRecording)), [store]);
  return recording;
}
