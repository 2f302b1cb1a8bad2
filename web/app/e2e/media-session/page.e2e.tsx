'use client';

// Test-only route: runs the media-server pipelines against the stand-ins whose addresses the
// test passes in, and puts their outcome within reach as window.__e2eMedia.
import { useEffect } from 'react';
import { createVirtualMicMixer, type VirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import { ttsVolume } from '@/lib/settings/tts-volume';
import { isMacApp, isWindowsApp } from '@/lib/config';
import {
  buildMicPeerConnection, clientPlatform, createMediaServerClient, createSfuSession, createSignalingDatabase,
  emptyDesktopLive, emptyMicLive, HiddenTtsAudio, NO_MIXER, PIPELINE_TEXTS, releaseBackendSession, releaseSfuSession,
  runDesktopPipeline, runMicPipeline, SFU_SESSION_TIMEOUT_MS, type PipelineHooks, type SignalingDatabase,
  type SubscribeInputs, type TtsHandoff,
} from '@/lib/media-server';

export interface MediaRun {
  base: string;
  db?: { url: string; anonKey: string };
  docNum?: string | null;
  /** Pretend the mixer is up: the voice goes to the hand-off, not to the hidden element. */
  mixerUp?: boolean;
  /** Run the virtual-microphone mixer on the microphone, the voice mixed in (needs a host bridge). */
  meeting?: boolean;
  subscribe?: Partial<SubscribeInputs>;
}

type Outcome = { ok: true } | { ok: false; name: string; message: string; statusCode?: number };

const SUBSCRIBE_DEFAULTS: Omit<SubscribeInputs, 'sfuSessionId' | 'trackName' | 'platform'> = {
  inputLangCode: 'ko', outputLangCode: 'en', enableTTS: true, desktopEnableTts: false, isPushToTalkEnabled: true,
  docNum: null, canBroadcast: false, glossaryTerms: undefined, appChannel: 'stable', enableDiarization: false,
  speakerGender: 'unknown', interpreterVoice: 'female', appVersion: null,
};

function outcomeOf(error: unknown): Outcome {
  const e = error as { name?: string; message?: string; statusCode?: number };
  return { ok: false, name: String(e?.name), message: String(e?.message), ...(typeof e?.statusCode === 'number' ? { statusCode: e.statusCode } : {}) };
}

function levelMeter(stream: MediaStream): () => number {
  const ctx = new AudioContext();
  const analyser = ctx.createAnalyser();
  ctx.createMediaStreamSource(stream).connect(analyser);
  const samples = new Float32Array(analyser.fftSize);
  let peak = 0;
  return () => {
    analyser.getFloatTimeDomainData(samples);
    for (const s of samples) peak = Math.max(peak, Math.abs(s));
    return peak;
  };
}

export default function MediaSessionFixture() {
  useEffect(() => {
    const events: Array<{ source: string; text: string }> = [];
    const attached: MediaStream[] = [];
    let connected = 0;
    const reconnects: string[] = [];
    let voiceLevel: (() => number) | null = null;
    const desktopCalls: string[] = [];
    // Each start runs on fresh objects, so one page can run many cases one after another.
    let micAudio = new HiddenTtsAudio(() => 80);
    let desktopAudio = new HiddenTtsAudio(() => 60);
    let mic = emptyMicLive();
    let desktop = emptyDesktopLive();
    const freshMic = () => {
      mic.pc?.close();
      micAudio.remove();
      mic = emptyMicLive();
      micAudio = new HiddenTtsAudio(() => 80);
      voiceLevel = null;
      events.length = 0;
      attached.length = 0;
    };
    const freshDesktop = () => {
      desktop.pc?.close();
      desktopAudio.remove();
      desktop = emptyDesktopLive();
      desktopAudio = new HiddenTtsAudio(() => 60);
      desktopCalls.length = 0;
    };
    let clientOf = createMediaServerClient({ base: () => '' });
    let mixer: VirtualMicMixer | null = null;
    let db: SignalingDatabase | null = null;

    const hooks: PipelineHooks = {
      onConnected: () => { connected += 1; },
      isStopExpected: () => false,
      requestReconnect: (reason) => reconnects.push(reason),
      handleSessionEvent: (source, text) => {
        JSON.parse(text);
        events.push({ source, text });
      },
    };
    const subscribeInputs = (run: MediaRun) => ({
      ...SUBSCRIBE_DEFAULTS,
      platform: clientPlatform({ isMacApp: isMacApp(), isWindowsApp: isWindowsApp() }),
      ...run.subscribe,
      docNum: run.docNum ?? null,
    });

    (window as unknown as Record<string, unknown>).__e2eMedia = {
      async startMic(run: MediaRun): Promise<Outcome> {
        freshMic();
        try {
          const client = createMediaServerClient({ base: () => run.base });
          clientOf = client;
          const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
          let tts: TtsHandoff = run.mixerUp ? { isMixerUp: () => true, attachTts: (s) => attached.push(s) } : NO_MIXER;
          if (run.meeting) {
            await mixer?.stop();
            const meetingMixer = (mixer = createVirtualMicMixer(ttsVolume));
            if (!(await meetingMixer.start(stream, { skipInstallCheck: true }))) throw new Error('the mixer did not start');
            meetingMixer.setVoiceIntoMeeting(true);
            tts = { isMixerUp: () => meetingMixer.isUp(), attachTts: (s) => { attached.push(s); meetingMixer.attachTts(s); } };
          }
          const sfuSessionId = await createSfuSession(client, PIPELINE_TEXTS.mic, SFU_SESSION_TIMEOUT_MS);
          if (sfuSessionId !== null) {
            buildMicPeerConnection(mic, {
              iceServers: [], sfuSessionId, stream, docNum: run.docNum ?? null, tts, ttsAudio: micAudio, hooks,
              db: () => (db ??= createSignalingDatabase(run.db!.url, run.db!.anonKey)),
            });
          }
          await runMicPipeline(mic, { client, hooks, subscribe: subscribeInputs(run) });
          return { ok: true };
        } catch (error) {
          return outcomeOf(error);
        }
      },
      async startDesktop(run: MediaRun): Promise<Outcome> {
        freshDesktop();
        try {
          const client = createMediaServerClient({ base: () => run.base });
          clientOf = client;
          await runDesktopPipeline(desktop, {
            client, iceServers: [], hooks, ttsAudio: desktopAudio, isDesktopMuted: true,
            acquire: async () => ({
              stream: await navigator.mediaDevices.getUserMedia({ audio: true }),
              cleanup: () => { desktopCalls.push('cleanup'); },
            }),
            stopLoopbackCapture: async () => { desktopCalls.push('stop loopback'); },
            subscribe: subscribeInputs(run),
          });
          return { ok: true };
        } catch (error) {
          return outcomeOf(error);
        }
      },
      async release(): Promise<void> {
        await mixer?.stop();
        mixer = null;
        await mic.signaling.unsubscribe();
        mic.pc?.close();
        await Promise.all([
          mic.sfuSessionId ? releaseSfuSession(clientOf, mic.sfuSessionId, '[Cloudflare] Cleanup error:') : null,
          mic.backendSessionId ? releaseBackendSession(clientOf, mic.backendSessionId, '[Backend] Cleanup error:') : null,
        ]);
      },
      /** Types of the remote candidates the microphone connection knows ("host" ones came by signalling). */
      async remoteCandidateTypes(): Promise<string[]> {
        const types: string[] = [];
        (await mic.pc?.getStats())?.forEach((s: { type: string; candidateType?: string }) => {
          if (s.type === 'remote-candidate' && s.candidateType) types.push(s.candidateType);
        });
        return types;
      },
      state() {
        const audio = micAudio.audio;
        const voice = audio?.srcObject instanceof MediaStream ? audio.srcObject : null;
        if (voice && !voiceLevel) voiceLevel = levelMeter(voice);
        return {
          events: events.slice(),
          connected,
          reconnects: reconnects.slice(),
          sfuSessionId: mic.sfuSessionId,
          backendSessionId: mic.backendSessionId,
          subscribedChannel: mic.subscribedChannel?.readyState ?? null,
          micAudio: audio ? { voice: voice !== null, paused: audio.paused, volume: audio.volume, tracks: voice?.getAudioTracks().length ?? 0 } : null,
          voiceLevel: voiceLevel?.() ?? 0,
          attached: attached.map((s) => s.getAudioTracks().length),
          desktop: {
            pc: desktop.pc !== null, sfuSessionId: desktop.sfuSessionId, backendSessionId: desktop.backendSessionId,
            trackEnabled: desktop.track?.enabled ?? null, calls: desktopCalls.slice(),
          },
        };
      },
    };
    document.body.dataset.mediaReady = '1';
  }, []);
  return <main>media session fixture</main>;
}
