'use client';

// Wires the session engine to the page: the real capture, mixer, media server and host, the
// mount-time questions (app channel, app version, minimum version, ICE list), the settings
// store, the timers and window events, the auto-start on "/r" and the window close.
import { usePathname, useRouter, useSearchParams } from 'next/navigation';
import { useEffect, useRef, useState } from 'react';
import { ensureVirtualMicInstalled } from '@/lib/devices/device-flows';
import { useIdlePassThrough } from '@/lib/idle-mic/use-idle-pass-through';
import { detachTts, isVirtualMicMixerUp, setVirtualMicTtsVolume, startVirtualMicMixer, stopVirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import { ttsVolume } from '@/lib/settings/tts-volume';
import type { UserProfile } from '@/lib/auth/user-profile';
import { appConfig, defaultWebRtcBaseUrl, webRtcServers } from '@/lib/config/app-config';
import { inDesktopShell, isDesktopApp, isMacApp, isWindowsApp } from '@/lib/config/shell';
import { hostApp } from '@/lib/host/app';
import { invokeCommand } from '@/lib/host/commands';
import { listen } from '@/lib/host/events';
import { createNativeCaptureStream, startAudioCapture, stopAudioCapture } from '@/lib/host/native-audio';
import { currentWindow } from '@/lib/host/window';
import { useLanguage } from '@/lib/i18n';
import {
  buildMicPeerConnection, createMediaServerClient, createSfuSession, mediaServerPaths, runDesktopPipeline, runMicPipeline,
  signalingDatabase, VIRTUAL_MIC_MIXER,
} from '@/lib/media-server';
import type { StartSettings } from '@/lib/overlay/start-settings';
import { createSessionEngine, type SessionEngine } from './engine';
import { requiredMinVersion } from './forced-update';
import { createIceServerCache, type IceServerCache } from './ice-servers';
import { readLastSettings, writeLastSettings } from './last-settings';
import { sessionSeams, type SeamContext } from './seams';
import { createSessionStore, type SessionStore } from './session-store';
import { createCloseHandler } from './window-close';

export const CLOSE_REQUESTED_EVENT = 'close-requested';

export interface SessionEngineProps extends StartSettings {
  userData: UserProfile | null;
  shouldStartRecording?: boolean;
}

interface Wired {
  store: SessionStore;
  engine: SessionEngine;
  iceServers: IceServerCache;
}

function wire(props: SessionEngineProps, context: { current: SeamContext }): Wired {
  const query = new URLSearchParams(window.location.search);
  const shell = { inDesktopShell: inDesktopShell(), isDesktopApp: isDesktopApp(), isWindowsApp: isWindowsApp(), isMacApp: isMacApp() };
  const settings = readLastSettings({
    initialMode: props.initialMode,
    queryMode: query.get('mode'),
    initialEnableTTS: props.initialEnableTTS,
    selectedInputLanguage: props.selectedInputLanguage,
    selectedOutputLanguage: props.selectedOutputLanguage,
    useStoredDevice: !shell.isDesktopApp,
    defaultLanguages: sessionSeams().defaultLanguages(),
  });
  const store = createSessionStore({
    settings,
    webRtcBase: defaultWebRtcBaseUrl,
    selectedMicId: query.get('deviceId') ?? settings.audioDeviceId,
  });
  const base = () => store.get().webRtcBase;
  const iceServers = createIceServerCache({ base, fallbackUrls: appConfig.fallbackStunUrls });
  const engine = createSessionEngine({
    store,
    seams: sessionSeams,
    seamContext: () => ({ ...context.current, store }),
    shell,
    native: { createNativeCaptureStream, startAudioCapture, stopAudioCapture },
    media: {
      getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
      enumerateDevices: () => navigator.mediaDevices.enumerateDevices(),
    },
    mixer: {
      start: (stream, options) => startVirtualMicMixer(stream, { ...options, ensureInstalled: () => ensureVirtualMicInstalled() }),
      ensureInstalled: ensureVirtualMicInstalled, isUp: isVirtualMicMixerUp, detachTts, stop: stopVirtualMicMixer, tts: VIRTUAL_MIC_MIXER,
      setTtsVolume: setVirtualMicTtsVolume,
    },
    pipelines: { createSfuSession, buildMicPeerConnection, runMicPipeline, runDesktopPipeline },
    client: createMediaServerClient({ base }),
    iceServers,
    db: signalingDatabase,
    getAppVersion: () => hostApp.version(),
    t: () => context.current.t,
    alert: (message) => window.alert(message),
    ttsVolume,
  });
  return { store, engine, iceServers };
}

/** The page-hide release of the server sessions, as a beacon per backend session. */
export function sendReleaseBeacons(base: string, ids: string[]): void {
  for (const id of ids) {
    try {
      navigator.sendBeacon(base + mediaServerPaths.cleanupBeacon, id);
    } catch {
      // the stop releases them too
    }
  }
}

/** Dispatched with {enabled} once at the start and on every change of the fullscreen flag. */
export const FULLSCREEN_MODE_EVENT = 'lc-fullscreen-mode-changed';

export function useSessionEngine(props: SessionEngineProps): SessionStore {
  const router = useRouter();
  const pathname = usePathname();
  const searchParams = useSearchParams();
  const { t } = useLanguage();
  const docNum = searchParams.get('doc_num');
  const context = useRef<SeamContext>(null as unknown as SeamContext);
  context.current = { store: null as unknown as SessionStore, user: props.userData, docNum, navigate: (url) => router.push(url), t };
  const [{ store, engine, iceServers }] = useState(() => wire(props, context));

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
      .catch(() => {});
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
    if (!(props.shouldStartRecording || rec) || !store.get().autoStartArmed) return;
    store.set({ autoStartArmed: false });
    if (rec) {
      const rest = new URLSearchParams(searchParams.toString());
      rest.delete('rec');
      const search = rest.toString();
      router.replace(search ? `${pathname}?${search}` : pathname);
    }
    engine.autoStart().catch((error) => console.error('[WebRTC] auto-start failed:', error));
    // On another document, or when "rec=true" arrives without one; the cleared mark keeps the
    // route replacement above from starting again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [docNum, rec]);

  // Window close held while recording or while the idle microphone or the mixer is up.
  useEffect(() => {
    if (!inDesktopShell()) return;
    const handle = createCloseHandler({
      isRecording: () => store.get().isAudioRecording,
      isIdleMicOrMixerUp: () => sessionSeams().idleMic.isUp() || isVirtualMicMixerUp(),
      stopRecording: () => {
        sendReleaseBeacons(store.get().webRtcBase, engine.getBackendSessionIds());
        return engine.stopRealtimeSession(true, { releaseBeforeTranslations: true });
      },
      stopIdleMic: () => sessionSeams().idleMic.stop(),
      destroy: () => void currentWindow().destroy().catch(() => {}),
    });
    let unlisten: (() => Promise<void>) | null = null;
    let live = true;
    listen(CLOSE_REQUESTED_EVENT, () => handle())
      .then((stop) => {
        if (live) unlisten = stop;
        else void stop();
      })
      .catch(() => {});
    return () => {
      live = false;
      void unlisten?.().catch(() => {});
    };
  }, [store, engine]);

  useEffect(() => () => void sessionSeams().idleMic.stop().catch(() => {}), []);
  useIdlePassThrough(store, engine);

  return store;
}

function useRecordingFlag(store: SessionStore): boolean {
  const [recording, setRecording] = useState(store.get().isAudioRecording);
  useEffect(() => store.subscribe(() => setRecording(store.get().isAudioRecording)), [store]);
  return recording;
}
