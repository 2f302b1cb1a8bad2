// Builds the session for the page: the store, the engine and every collaborator the engine
// calls, made here so that none can be missing. The recording account, mounted deeper, fills
// its slot while it lives.
import type { DeviceFlowSet } from '@/lib/devices/device-flows';
import { virtualMicDevice } from '@/lib/devices/virtual-mic-state';
import { createIdleMicSlot, releaseReturnedMic, type IdleMicSlot } from '@/lib/idle-mic/idle-mic-seam';
import { createVirtualMicMixer, type VirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import { appConfig, defaultWebRtcBaseUrl, webRtcServers } from '@/lib/config/app-config';
import { inDesktopShell, isDesktopApp, isIOSBrowser, isMacApp, isWindowsApp } from '@/lib/config/shell';
import { hostApp } from '@/lib/host/app';
import { createNativeCaptureStream, startAudioCapture, stopAudioCapture } from '@/lib/host/native-audio';
import { browserDefaultLanguages, codeOfLanguage } from '@/lib/interpretation/languages';
import { effectiveMicVoice } from '@/lib/interpretation/mode-rules';
import {
  buildMicPeerConnection, createMediaServerClient, createSfuSession, runDesktopPipeline, runMicPipeline,
  signalingDatabase,
} from '@/lib/media-server';
import type { StartSettings } from '@/lib/overlay/start-settings';
import type { Reconnection } from '@/lib/reconnection/reconnection';
import { createSessionReconnection, reconnectionSeam } from '@/lib/reconnection/use-reconnection';
import { createSegmentTranslator } from '@/lib/segment-translation/translate-segment';
import { createSessionTranscript, type SessionTranscript } from '@/lib/session-events/session-transcript';
import { createAccountSlot, type AccountSlot } from '@/lib/session/account-slot';
import { createSessionEngine, type SessionEngine } from '@/lib/session/engine';
import { createIceServerCache, type IceServerCache } from '@/lib/session/ice-servers';
import { readLastSettings } from '@/lib/session/last-settings';
import { createLiveSessionRecord, newPageMark } from '@/lib/session/live-session-record';
import { holdPageMark, openPageMarks } from '@/lib/session/open-pages';
import type { SeamContext } from '@/lib/session/seams';
import { createSessionStore, type SessionStore } from '@/lib/session/session-store';
import { ttsVolume } from '@/lib/settings/tts-volume';
import { createSessionDeviceFlows } from './session-device-flows';

export interface WiredSession {
  store: SessionStore;
  engine: SessionEngine;
  iceServers: IceServerCache;
  transcript: SessionTranscript;
  account: AccountSlot;
  reconnection: Reconnection;
  idleMic: IdleMicSlot;
  mixer: VirtualMicMixer;
  deviceFlows: DeviceFlowSet;
}

// This page load's mark on the sessions it records: a second session component of the same page
// finds them its own, the next start of the program finds them left.
const THIS_PAGE = newPageMark();

export function wireSession(props: StartSettings, context: { current: Omit<SeamContext, 'store'> }): WiredSession {
  const query = new URLSearchParams(window.location.search);
  const shell = {
    inDesktopShell: inDesktopShell(), isDesktopApp: isDesktopApp(), isWindowsApp: isWindowsApp(), isMacApp: isMacApp(), isIOS: isIOSBrowser(),
  };
  const settings = readLastSettings({
    initialMode: props.initialMode,
    queryMode: query.get('mode'),
    initialEnableTTS: props.initialEnableTTS,
    selectedInputLanguage: props.selectedInputLanguage,
    selectedOutputLanguage: props.selectedOutputLanguage,
    useStoredDevice: !shell.isDesktopApp,
    defaultLanguages: browserDefaultLanguages(),
  });
  const store = createSessionStore({
    settings,
    webRtcBase: defaultWebRtcBaseUrl,
    selectedMicId: query.get('deviceId') ?? settings.audioDeviceId,
  });
  const base = () => store.get().webRtcBase;
  const iceServers = createIceServerCache({ base, fallbackUrls: appConfig.fallbackStunUrls });
  const account = createAccountSlot();
  const transcript = createSessionTranscript(store);
  const reconnection = createSessionReconnection(store, () => account.seam.openCreditDialog());
  const mixer = createVirtualMicMixer(ttsVolume);
  // The microphone's interpreter voice goes into the meeting only while it is on, which needs
  // Meeting Interpretation Mode; the mixer follows the settings for its whole life.
  const followVoiceSetting = () => {
    const { isPushToTalkEnabled, enableTTS } = store.get().settings;
    mixer.setVoiceIntoMeeting(effectiveMicVoice(isPushToTalkEnabled, enableTTS));
  };
  followVoiceSetting();
  store.subscribe(followVoiceSetting);
  const idleMic = createIdleMicSlot((capture) => releaseReturnedMic(capture, mixer.stop));
  const deviceFlows = createSessionDeviceFlows(store, () => context.current.t, mixer);
  holdPageMark(THIS_PAGE);
  const engine = createSessionEngine({
    store,
    seams: {
      checkCredit: account.seam.checkCredit,
      createDocumentAndRecord: account.seam.createDocumentAndRecord,
      buildGlossaryTerms: account.seam.buildGlossaryTerms,
      handleSessionEvent: transcript.handleSessionEvent,
      transcript: transcript.transcript,
      translateSegment: createSegmentTranslator(transcript.model),
      idleMic: idleMic.seam,
      reconnection: reconnectionSeam(reconnection),
      isVirtualMicInstalled: () => virtualMicDevice.get().installed,
      isVirtualMicEnabled: () => virtualMicDevice.get().enabled,
      languageCode: codeOfLanguage,
    },
    seamContext: () => ({ ...context.current, store }),
    shell,
    native: { createNativeCaptureStream, startAudioCapture, stopAudioCapture },
    media: {
      getUserMedia: (c) => navigator.mediaDevices.getUserMedia(c),
      enumerateDevices: () => navigator.mediaDevices.enumerateDevices(),
    },
    mixer: {
      start: (stream, options) => mixer.start(stream, { ...options, ensureInstalled: () => deviceFlows.ensureVirtualMicInstalled() }),
      ensureInstalled: deviceFlows.ensureVirtualMicInstalled, isUp: mixer.isUp, detachTts: mixer.detachTts, stop: mixer.stop,
      tts: { isMixerUp: mixer.isUp, attachTts: mixer.attachTts },
      setTtsVolume: mixer.setTtsVolume,
    },
    pipelines: { createSfuSession, buildMicPeerConnection, runMicPipeline, runDesktopPipeline },
    client: createMediaServerClient({ base }),
    iceServers,
    db: signalingDatabase,
    getAppVersion: () => hostApp.version(),
    t: () => context.current.t,
    alert: (message) => window.alert(message),
    ttsVolume,
    liveSessions: createLiveSessionRecord({
      // Read at each use: a page that may not use its storage throws there, where it is caught.
      storage: { getItem: (key) => window.localStorage.getItem(key), setItem: (key, value) => window.localStorage.setItem(key, value) },
      page: THIS_PAGE,
      knownBases: [defaultWebRtcBaseUrl, ...webRtcServers.map((s) => s.value)],
      openPages: openPageMarks,
    }),
  });
  return { store, engine, iceServers, transcript, account, reconnection, idleMic, mixer, deviceFlows };
}
