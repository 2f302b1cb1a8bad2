// A session engine wired to fakes: media devices, native capture, mixer and pipelines are
// scripted; the media-server client and the release calls are the real ones over a fake fetch
// that records every request with its body. Each run gets server session ids of its own, so a
// release meant for one run cannot pass for another's.
import { createMediaServerClient } from '@/lib/media-server/client';
import { emptyDesktopLive, type DesktopLive } from '@/lib/media-server/desktop-pipeline';
import type { MicLive, MicPipelineOptions } from '@/lib/media-server/mic-pipeline';
import type { PipelineHooks } from '@/lib/media-server/pipeline-hooks';
import { createSfuSession } from '@/lib/media-server/sfu-session';
import { uiTexts, type TextKey } from '@/lib/i18n/ui-texts';
import { codeOfLanguage } from '@/lib/interpretation/languages';
import { createSessionEngine, type PipelinePort, type ShellFlags } from '../engine';
import { createIceServerCache } from '../ice-servers';
import { createLiveSessionRecord } from '../live-session-record';
import type { SessionSeams } from '../seams';
import { createSessionStore } from '../session-store';
import { ignoreError } from '@/lib/errors/ignore-error';

export const en = (key: TextKey) => uiTexts.en[key];

export class FakeTrack {
  enabled = true;
  stopped = false;
  readyState: MediaStreamTrackState = 'live';
  readonly kind = 'audio';
  private listeners: Array<() => void> = [];
  constructor(readonly label: string, readonly deviceId: string) {}
  stop() { this.stopped = true; this.readyState = 'ended'; }
  getSettings() { return { deviceId: this.deviceId }; }
  addEventListener(_type: string, listener: () => void) { this.listeners.push(listener); }
  /** The device went away: the track ends by itself. */
  end() { this.readyState = 'ended'; this.listeners.forEach((listener) => listener()); }
}

export function fakeStream(label = 'Built-in Mic', deviceId = 'built-in'): MediaStream {
  const track = new FakeTrack(label, deviceId);
  return { getTracks: () => [track], getAudioTracks: () => [track] } as unknown as MediaStream;
}

export function trackOf(stream: MediaStream): FakeTrack {
  return stream.getAudioTracks()[0] as unknown as FakeTrack;
}

export interface Deferred<T> { promise: Promise<T>; resolve(value: T): void; reject(error: unknown): void }
export function deferred<T = void>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

export interface SentRequest { method: string; path: string; body: unknown }

/** A pipeline learns its session once the gate opens (`learnAfter`, which may keep it running until `settleAfter`). */
export type PipelineScript = 'connect' | Error | Deferred<void> | { learnAfter: Deferred<void>; settleAfter: Deferred<void> };

export interface FakeOptions {
  shell?: Partial<ShellFlags>;
  seams?: Partial<SessionSeams>;
  /** Answers of getUserMedia, in call order; an Error is thrown, a promise is awaited. */
  userMedia?: Array<MediaStream | Error | Promise<MediaStream>>;
  devices?: Array<{ kind: string; deviceId: string; label: string }>;
  /** Status of POST sessions/new (200 gives an id), or a promise that never settles. */
  sfuStatus?: number | 'hang';
  sfuGate?: Deferred<void>;
  /** How each pipeline run goes; a list gives one script per start, the last repeating. */
  mic?: PipelineScript | PipelineScript[];
  desktop?: PipelineScript | PipelineScript[];
  nativeFails?: boolean;
  /** Holds the first host call of that step for that capture key ("all": a stop of every capture) until the gate resolves. */
  holdNative?: { step: 'relay' | 'start' | 'stop'; source: 'mic' | 'loopback' | 'all'; gate: Deferred<void> };
  selectedMicId?: string;
  appVersion?: Promise<string>;
  /** Called when the engine alerts (outside the shell), before the message is recorded. */
  onAlert?: (message: string) => void;
  /** Called at each of the engine's sleeps, with the fake clock after it. */
  onSleep?: (clock: number) => void;
  /** Holds every answer of POST cleanup until the gate resolves (a release in flight). */
  cleanupGate?: Deferred<void>;
  /** The page's storage, where the record of live sessions is kept (a new one unless given). */
  storage?: Pick<Storage, 'getItem' | 'setItem'>;
  /** This page's mark in that record. */
  page?: string;
}

/** A page's storage as a map. */
export function memoryStorage(): Pick<Storage, 'getItem' | 'setItem'> & { items: Map<string, string> } {
  const items = new Map<string, string>();
  return { items, getItem: (key) => items.get(key) ?? null, setItem: (key, value) => void items.set(key, value) };
}

function scripts(option: PipelineScript | PipelineScript[] | undefined) {
  const list = Array.isArray(option) ? [...option] : [option];
  return () => (list.length > 1 ? list.shift() : list[0]);
}

export function namedError(name: string, message = name): Error {
  const error = new Error(message);
  error.name = name;
  return error;
}

/** Collaborators that let every step through and record nothing: a test replaces the ones it watches. */
export function neutralSeams(): SessionSeams {
  return {
    checkCredit: async () => true,
    createDocumentAndRecord: async () => true,
    buildGlossaryTerms: async () => [],
    handleSessionEvent: () => {},
    transcript: { untranslatedIndices: () => [], textAt: () => '', clearSegmentKeys: () => {} },
    translateSegment: async () => {},
    idleMic: { expectTake: () => {}, forgetTake: () => {}, take: async () => null, giveBack: async () => {}, stop: async () => {}, isUp: () => false },
    reconnection: { trigger: () => {}, cancel: () => {}, retry: () => {} },
    isVirtualMicInstalled: () => false,
    isVirtualMicEnabled: () => false,
    languageCode: codeOfLanguage,
  };
}

export function fakeEngine(options: FakeOptions = {}) {
  const log: string[] = [];
  // What the microphone's sender was given, and the hooks its pipeline was handed.
  const senderParameters: RTCRtpSendParameters[] = [];
  let micHooks: PipelineHooks | null = null;
  const hooksByStart: PipelineHooks[] = [];
  // What each microphone pipeline was asked to subscribe with.
  const subscribes: MicPipelineOptions['subscribe'][] = [];
  const micScript = scripts(options.mic);
  let held = options.holdNative;
  const holdAt = async (step: 'relay' | 'start' | 'stop', source: string | null | undefined) => {
    if (!held || held.step !== step || held.source !== source) return;
    const { gate } = held;
    held = undefined;
    log.push(`${step} held ${source}`);
    await gate.promise;
  };
  const desktopScript = scripts(options.desktop);
  const requests: string[] = [];
  const sent: SentRequest[] = [];
  // The backend session of each release request, by the way it went: "cleanup be-mic-1", "beacon be-mic-1".
  const backendReleases: string[] = [];
  const userMedia = [...(options.userMedia ?? [fakeStream()])];
  const constraints: MediaStreamConstraints[] = [];
  // The newest relay stream of each host capture key.
  const relays: Record<string, MediaStream> = {};
  let clock = 0;

  // The runs in the order they first ask the servers for a session: the n-th gets "sfu-mic-n",
  // "be-mic-n", "sfu-desktop-n" and "be-desktop-n". Read when a call begins, while its run is current.
  const ordinals = new Map<number, number>();
  const issued = new Set<string>();
  const sessionId = (kind: 'sfu-mic' | 'be-mic' | 'sfu-desktop' | 'be-desktop', run: number) => {
    if (!ordinals.has(run)) ordinals.set(run, ordinals.size + 1);
    const id = `${kind}-${ordinals.get(run)}`;
    if (issued.has(id)) throw new Error(`fake engine: ${id} handed out twice`);
    issued.add(id);
    return id;
  };
  const currentRun = () => store.get().runNumber;

  const fetch = async (url: string, init?: RequestInit): Promise<Response> => {
    const path = new URL(url).pathname;
    const method = init?.method ?? 'GET';
    requests.push(`${method} ${path}`);
    sent.push({ method, path, body: typeof init?.body === 'string' ? JSON.parse(init.body) : undefined });
    log.push(`${method} ${path}`);
    if (path === '/api/webrtc/ice-servers') return Response.json({ iceServers: [{ urls: 'stun:ice.test' }] });
    if (path === '/api/webrtc/cleanup') {
      backendReleases.push(`cleanup ${(JSON.parse(String(init?.body)) as { backendSessionId: string }).backendSessionId}`);
      await options.cleanupGate?.promise;
    }
    if (path === '/api/cloudflare/sessions/new') {
      const run = currentRun();
      await options.sfuGate?.promise;
      if (options.sfuStatus === 'hang') {
        return new Promise((_, reject) => init?.signal?.addEventListener('abort', () => reject(init.signal?.reason)));
      }
      const status = options.sfuStatus ?? 200;
      return status === 200 ? Response.json({ sessionId: sessionId('sfu-mic', run) }) : new Response('', { status });
    }
    if (init?.method === 'GET') return Response.json({ tracks: [{ mid: '0' }] });
    return Response.json({});
  };
  const client = createMediaServerClient({
    base: () => 'http://media.test',
    fetch,
    sendBeacon: (url, body) => {
      requests.push(`BEACON ${new URL(url).pathname}`);
      backendReleases.push(`beacon ${body}`);
      return true;
    },
  });
  const storage = options.storage ?? memoryStorage();
  const liveSessions = createLiveSessionRecord({ storage, page: options.page ?? 'page-1', knownBases: ['http://media.test'] });

  const run = async (script: PipelineScript | undefined, hooks: PipelineHooks, learn: () => void) => {
    if (script && typeof script === 'object' && 'learnAfter' in script) {
      await script.learnAfter.promise;
      learn();
      await script.settleAfter.promise;
    } else if (script && script !== 'connect' && !(script instanceof Error)) {
      await script.promise;
    }
    learn();
    if (script instanceof Error) throw script;
    hooks.onConnected();
  };
  const pipelines: PipelinePort = {
    createSfuSession,
    buildMicPeerConnection(live: MicLive, o) {
      const sender = {
        track: { kind: 'audio' },
        getParameters: () => ({ encodings: [] }),
        setParameters: async (p: RTCRtpSendParameters) => { senderParameters.push(p); },
      };
      const pc = { close: () => log.push('close mic pc'), getSenders: () => [sender] } as unknown as RTCPeerConnection;
      Object.assign(live, { pc, sfuSessionId: o.sfuSessionId, stream: o.stream });
      return pc;
    },
    async runMicPipeline(live: MicLive, o) {
      micHooks = o.hooks;
      hooksByStart.push(o.hooks);
      subscribes.push(o.subscribe);
      const backendSessionId = sessionId('be-mic', currentRun());
      await run(micScript(), o.hooks, () => { live.backendSessionId = backendSessionId; });
    },
    async runDesktopPipeline(live: DesktopLive, o) {
      const ids = { sfu: sessionId('sfu-desktop', currentRun()), backend: sessionId('be-desktop', currentRun()) };
      try {
        const capture = await o.acquire();
        Object.assign(live, {
          stream: capture.stream, cleanup: capture.cleanup, sfuSessionId: ids.sfu,
          pc: { close: () => log.push('close desktop pc') },
        });
        await run(desktopScript(), o.hooks, () => { live.backendSessionId = ids.backend; });
      } catch (error) {
        // As the real pipeline does: a failed computer-sound setup stops its capture and forgets its objects.
        await o.stopLoopbackCapture().catch((error) => ignoreError('as in the real pipeline: the loopback capture may never have started', error));
        Object.assign(live, emptyDesktopLive());
        throw error;
      }
    },
  };

  const store = createSessionStore({ selectedMicId: options.selectedMicId ?? '' });
  const seams: SessionSeams = { ...neutralSeams(), ...options.seams };
  const alerts: string[] = [];
  const mixer = {
    up: false,
    starts: 0,
    start: async () => { mixer.starts++; return mixer.up; },
    installChecks: 0,
    /** The virtual microphone's install check; a test replaces it to script the question. */
    checkInstalled: async (_onUserDialog: () => void) => true,
    ensureInstalled: (onUserDialog: () => void) => { mixer.installChecks++; return mixer.checkInstalled(onUserDialog); },
    isUp: () => mixer.up,
    detachTts: () => log.push('mixer detachTts'),
    stop: async () => { log.push('mixer stop'); mixer.up = false; },
    tts: { isMixerUp: () => false, attachTts: () => {} },
  };
  const shell: ShellFlags = { inDesktopShell: false, isDesktopApp: false, isWindowsApp: false, isMacApp: false, isIOS: false, ...options.shell };

  const engine = createSessionEngine({
    store,
    seams,
    seamContext: () => ({ store, user: null, docNum: null, navigate: () => {}, t: en }),
    shell,
    native: {
      createNativeCaptureStream: async (source) => {
        if (options.nativeFails) throw new Error('no native capture');
        await holdAt('relay', source);
        log.push(`relay ${source}`);
        const stream = fakeStream(`native ${source}`, source);
        relays[source] = stream;
        return { stream, cleanup: () => log.push(`relay cleanup ${source}`) };
      },
      startAudioCapture: async (mode, _deviceId, source) => {
        await holdAt('start', source ?? mode);
        log.push(`start_audio_capture ${mode}`);
      },
      stopAudioCapture: async (source) => {
        await holdAt('stop', source ?? 'all');
        log.push(`stop_audio_capture ${source ?? 'all'}`);
      },
    },
    media: {
      getUserMedia: async (c) => {
        constraints.push(c);
        const next = await userMedia.shift();
        if (!next) throw namedError('NotFoundError');
        if (next instanceof Error) throw next;
        return next;
      },
      enumerateDevices: async () => (options.devices ?? []) as MediaDeviceInfo[],
    },
    mixer,
    pipelines,
    client,
    iceServers: createIceServerCache({ base: () => 'http://media.test', fallbackUrls: ['stun:fallback.test'], fetch }),
    db: () => { throw new Error('no database in these tests'); },
    getAppVersion: () => options.appVersion ?? Promise.resolve('0.7.0'),
    t: () => en,
    alert: (message) => {
      options.onAlert?.(message);
      alerts.push(message);
    },
    ttsVolume: () => 75,
    liveSessions,
    sleep: async (ms) => {
      clock += ms;
      options.onSleep?.(clock);
    },
  });
  /** Each release the server was sent, in order: "cleanup {backend id}" and "close {SFU id}" (its tracks/close). */
  const releases = () => sent.flatMap(({ method, path, body }) => {
    if (method === 'POST' && path === '/api/webrtc/cleanup') return [`cleanup ${(body as { backendSessionId?: unknown }).backendSessionId}`];
    const closed = /^\/api\/cloudflare\/sessions\/([^/]+)\/tracks\/close$/.exec(path);
    return method === 'PUT' && closed ? [`close ${closed[1]}`] : [];
  });
  return {
    engine, store, log, requests, sent, releases, backendReleases, storage, constraints, alerts, mixer, seams, senderParameters, relays,
    micHooks: () => micHooks, hooksByStart, subscribes, elapsed: () => clock,
  };
}
