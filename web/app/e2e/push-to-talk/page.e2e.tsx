'use client';

// Test-only route: the session's control bar with a real microphone session on the media-server
// stand-in. The test passes the stand-ins' addresses to window.__e2ePtt.start; once the session
// is up the store reads as recording with that session's backend id, and the talk key and the
// voice switch go out as they do in the program.
import { Suspense, useEffect, useState } from 'react';
import { SessionControlBar } from '@/components/control-bar/SessionControlBar';
import { isMacApp, isWindowsApp } from '@/lib/config';
import {
  buildMicPeerConnection, clientPlatform, createMediaServerClient, createSfuSession, createSignalingDatabase, emptyMicLive,
  HiddenTtsAudio, NO_MIXER, PIPELINE_TEXTS, runMicPipeline, SFU_SESSION_TIMEOUT_MS, type PipelineHooks, type SignalingDatabase,
} from '@/lib/media-server';
import { createSessionStore, SessionProvider, type SessionSettings } from '@/lib/session';

interface PttRun {
  base: string;
  db: { url: string; anonKey: string };
}

function fixtureStore() {
  const store = createSessionStore();
  const mic = emptyMicLive();
  store.setActions({
    ...store.actions,
    updateSettings: (change: Partial<SessionSettings>) => store.set({ settings: { ...store.get().settings, ...change } }),
    getBackendSessionIds: () => (mic.backendSessionId ? [mic.backendSessionId] : []),
    backendSessionIdOf: (source) => (source === 'mic' ? mic.backendSessionId || null : null),
  });
  let db: SignalingDatabase | null = null;
  const hooks: PipelineHooks = { onConnected: () => {}, isStopExpected: () => false, requestReconnect: () => {}, handleSessionEvent: () => {} };

  const api = {
    async start(run: PttRun): Promise<string | null> {
      const client = createMediaServerClient({ base: () => run.base });
      const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      const sfuSessionId = await createSfuSession(client, PIPELINE_TEXTS.mic, SFU_SESSION_TIMEOUT_MS);
      if (sfuSessionId === null) return null;
      buildMicPeerConnection(mic, {
        iceServers: [], sfuSessionId, stream, docNum: null, tts: NO_MIXER, ttsAudio: new HiddenTtsAudio(() => 0), hooks,
        db: () => (db ??= createSignalingDatabase(run.db.url, run.db.anonKey)),
      });
      const s = store.get().settings;
      await runMicPipeline(mic, {
        client, hooks,
        subscribe: {
          inputLangCode: 'en', outputLangCode: 'ko', enableTTS: s.enableTTS, desktopEnableTts: false,
          isPushToTalkEnabled: s.isPushToTalkEnabled, docNum: null, canBroadcast: false, glossaryTerms: undefined,
          appChannel: 'stable', enableDiarization: false, speakerGender: 'unknown', interpreterVoice: 'female', appVersion: null,
          platform: clientPlatform({ isMacApp: isMacApp(), isWindowsApp: isWindowsApp() }),
        },
      });
      store.set({ phase: 'recording', isAudioRecording: true, startedSources: { mic: true, desktop: false }, webRtcBase: run.base });
      return mic.backendSessionId;
    },
    settings: () => store.get().settings,
  };
  return { store, api };
}

export default function PushToTalkFixture() {
  const [{ store, api }] = useState(fixtureStore);
  const [ready, setReady] = useState(false);
  useEffect(() => {
    (window as unknown as Record<string, unknown>).__e2ePtt = api;
    setReady(true);
  }, [api]);
  return (
    <main data-ptt-ready={ready ? '1' : undefined}>
      <input data-text-field="" aria-label="notes" />
      <Suspense>
        <SessionProvider store={store}>
          <SessionControlBar onRecordRoute />
        </SessionProvider>
      </Suspense>
    </main>
  );
}
