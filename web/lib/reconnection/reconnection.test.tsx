import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeEngine, fakeStream, type FakeOptions } from '@/lib/session/testing/fake-engine';
import { createSessionReconnection, reconnectionSeam, useReconnection } from './use-reconnection';

// The media server as the heartbeat and the probe meet it: per backend session an answer (an
// HTTP status, or alive and an end reason), or a network that refuses at once or drops silently.
interface Answer { status?: number; alive?: boolean; endReason?: string | null }
interface Server {
  down: false | 'refused' | 'silent';
  answers: Record<string, Answer>;
  log: Array<{ at: number; what: string }>;
}

function fakeServer(): Server {
  const server: Server = { down: false, answers: {}, log: [] };
  vi.stubGlobal('fetch', async (url: string, init?: RequestInit) => {
    const path = new URL(url, 'http://media.test').pathname;
    const id = path === '/api/webrtc/heartbeat' ? (JSON.parse(String(init?.body)) as { backendSessionId: string }).backendSessionId : '';
    server.log.push({ at: Date.now(), what: path === '/api/webrtc/heartbeat' ? `heartbeat ${id}` : `${init?.method ?? 'GET'} ${path}` });
    if (server.down === 'refused') throw new TypeError('Failed to fetch');
    if (server.down === 'silent') {
      return new Promise<Response>((_, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))));
    }
    if (path === '/api/webrtc/ice-servers') return Response.json({ iceServers: [] });
    const answer = server.answers[id] ?? { alive: true, endReason: null };
    if (answer.status) return new Response('', { status: answer.status });
    return Response.json({ alive: answer.alive ?? true, endReason: answer.endReason ?? null });
  });
  return server;
}

type Dialog = 'stopped' | 'credit' | 'error';

async function recording(options: FakeOptions = {}) {
  const server = fakeServer();
  const f = fakeEngine({
    shell: { inDesktopShell: true },
    userMedia: Array.from({ length: 6 }, () => fakeStream()),
    ...options,
  });
  const dialogs: Dialog[] = [];
  // As on the page: the machine is made on the engine's store and handed to the engine.
  const machine = createSessionReconnection(f.store, () => dialogs.push('credit'));
  Object.assign(f.seams, { reconnection: reconnectionSeam(machine) });
  const phases = ['idle'];
  f.store.subscribe(() => {
    const s = f.store.get();
    if (s.reconnectPhase !== phases.at(-1)) phases.push(s.reconnectPhase);
    if (s.isRecordingStoppedOpen && dialogs.at(-1) !== 'stopped') dialogs.push('stopped');
    if (s.errorDialog && dialogs.at(-1) !== 'error') dialogs.push('error');
  });
  const hook = renderHook(() => useReconnection(f.store, machine));
  expect(await act(() => f.engine.startRealtimeSession())).toBe(true);
  const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
  const starts = () => f.requests.filter((r) => r === 'POST /api/cloudflare/sessions/new').length;
  /** What the server saw from the clock's time `from` on. */
  const seen = (from = 0) => server.log.filter((e) => e.at >= from).map((e) => `${e.at} ${e.what}`);
  return { f, server, dialogs, phases, hook, wait, starts, seen };
}

type Rec = Awaited<ReturnType<typeof recording>>;

const REASONS = ['credit_exhausted', 'ice_disconnected', 'heartbeat_timeout', 'idle_timeout', 'takeover', 'kill_requested', 'server_restart', null] as const;
type Reason = (typeof REASONS)[number];
const RESUMED = { phases: ['idle', 'waiting', 'reconnecting', 'idle'], recording: true, starts: 2, dialogs: [] as Dialog[] };
const STOPPED_BY_SERVER = { phases: ['idle'], recording: false, starts: 1, dialogs: ['stopped'] as Dialog[] };
const ENDED_IN_MACHINE = (dialog: Dialog) => ({ phases: ['idle', 'waiting', 'idle'], recording: false, starts: 1, dialogs: [dialog] });

function fromHeartbeat(reason: Reason) {
  if (reason === 'credit_exhausted') return { phases: ['idle'], recording: false, starts: 1, dialogs: ['credit'] as Dialog[] };
  if (reason === 'ice_disconnected' || reason === 'heartbeat_timeout' || reason === 'idle_timeout') return RESUMED;
  return STOPPED_BY_SERVER;
}

function fromProbe(reason: Reason) {
  if (reason === 'credit_exhausted') return ENDED_IN_MACHINE('credit');
  if (reason === 'takeover' || reason === 'kill_requested' || reason === null) return ENDED_IN_MACHINE('stopped');
  return RESUMED;
}

interface Case {
  name: string;
  engine?: FakeOptions;
  run: (r: Rec) => Promise<void>;
  expected: { phases: string[]; recording: boolean; starts: number; dialogs: Dialog[] };
}

const cases: Case[] = [
  {
    name: 'one tick in which every heartbeat fails on the network, then a good one: no reconnection',
    run: async (r) => {
      await r.wait(9999);
      expect(r.seen()).toEqual([]);
      r.server.down = 'refused';
      await r.wait(1);
      expect(r.seen()).toEqual(['10000 heartbeat be-mic-1', '10000 heartbeat be-desktop-1']);
      r.server.down = false;
      await r.wait(10000);
      r.server.down = 'refused';
      await r.wait(10000);
      r.server.down = false;
      await r.wait(10000);
    },
    expected: { phases: ['idle'], recording: true, starts: 1, dialogs: [] },
  },
  {
    name: 'two such ticks in a row: the recording stops, the badge waits and probes every 3000 ms until the server answers',
    run: async (r) => {
      r.server.down = 'refused';
      await r.wait(20000);
      expect(r.f.store.get()).toMatchObject({ isAudioRecording: false, reconnectPhase: 'waiting' });
      await r.wait(9000);
      expect(r.seen(20000)).toEqual([
        '20000 heartbeat be-mic-1', '20000 heartbeat be-desktop-1',
        '20000 heartbeat be-mic-1', '23000 heartbeat be-mic-1', '26000 heartbeat be-mic-1', '29000 heartbeat be-mic-1',
      ]);
      r.server.down = false;
      await r.wait(3000);
    },
    expected: RESUMED,
  },
  {
    name: 'a network that drops silently counts as failed once each tick is over',
    run: async (r) => {
      r.server.down = 'silent';
      await r.wait(30000);
      expect(r.f.store.get().reconnectPhase).toBe('waiting');
      r.server.down = false;
      await r.wait(8000);
    },
    expected: RESUMED,
  },
  {
    name: 'a heartbeat answering HTTP 500 proves the server is there: no reaction',
    run: async (r) => {
      r.server.answers['be-mic-1'] = { status: 500 };
      r.server.answers['be-desktop-1'] = { status: 500 };
      await r.wait(40000);
    },
    expected: { phases: ['idle'], recording: true, starts: 1, dialogs: [] },
  },
  ...REASONS.map((reason): Case => ({
    name: `the heartbeat learns the microphone session ended with ${reason ?? 'no reason'}`,
    run: async (r) => {
      r.server.answers['be-mic-1'] = { alive: false, endReason: reason };
      await r.wait(10500);
    },
    expected: fromHeartbeat(reason),
  })),
  {
    name: 'the computer-sound session dead while the microphone one lives: one dead session reconnects the recording',
    run: async (r) => {
      r.server.answers['be-desktop-1'] = { alive: false, endReason: 'idle_timeout' };
      await r.wait(10000);
      // The probe asks about the microphone's session, which is alive; the known reason decides.
      expect(r.seen(10000)).toEqual(['10000 heartbeat be-mic-1', '10000 heartbeat be-desktop-1', '10000 heartbeat be-mic-1']);
      await r.wait(500);
    },
    expected: RESUMED,
  },
  {
    name: 'the computer-sound session taken over while the microphone one lives: the recording ends',
    run: async (r) => {
      r.server.answers['be-desktop-1'] = { alive: false, endReason: 'takeover' };
      await r.wait(10500);
    },
    expected: STOPPED_BY_SERVER,
  },
  ...REASONS.map((reason): Case => ({
    name: `a failed connection, then the probe learns the session ended with ${reason ?? 'no reason'}`,
    run: async (r) => {
      r.server.answers['be-mic-1'] = { alive: false, endReason: reason };
      r.f.micHooks()!.requestReconnect('failed');
      await r.wait(500);
      expect(r.seen()).toEqual(['0 heartbeat be-mic-1']);
    },
    expected: fromProbe(reason),
  })),
  {
    name: 'a closing channel and a failed connection together start one machine',
    run: async (r) => {
      r.f.micHooks()!.requestReconnect('server-events closed');
      r.f.micHooks()!.requestReconnect('failed');
      r.f.micHooks()!.requestReconnect('disconnected');
      await r.wait(500);
      expect(r.seen()).toEqual(['0 heartbeat be-mic-1']);
    },
    expected: RESUMED,
  },
  {
    name: 'three restarts that fail: the badge turns to "failed" with no error dialog; its button probes the ICE servers and restarts',
    engine: { mic: ['connect', new Error('Microphone ICE connection timeout'), new Error('x'), new Error('x'), 'connect'] },
    run: async (r) => {
      r.f.micHooks()!.requestReconnect('failed');
      await r.wait(5999);
      expect(r.f.store.get().reconnectPhase).toBe('reconnecting');
      await r.wait(1);
      expect(r.f.store.get().reconnectPhase).toBe('reconnecting');
      await r.wait(3000);
      expect(r.f.store.get()).toMatchObject({ reconnectPhase: 'failed', errorDialog: null, isAudioRecording: false });
      // It stays so: nothing more is tried until the user asks.
      await r.wait(30000);
      expect(r.starts()).toBe(4);
      const mark = Date.now();
      act(() => r.f.engine.retryReconnect());
      await r.wait(100);
      expect(r.seen(mark)).toEqual([`${mark} GET /api/webrtc/ice-servers`]);
    },
    expected: { phases: ['idle', 'waiting', 'reconnecting', 'failed', 'waiting', 'reconnecting', 'idle'], recording: true, starts: 5, dialogs: [] },
  },
  {
    name: 'Start while the badge waits cancels the machine, and the start is a normal one with its error dialog',
    engine: { mic: ['connect', new Error('Microphone ICE connection timeout')] },
    run: async (r) => {
      r.server.down = 'refused';
      r.f.micHooks()!.requestReconnect('failed');
      await r.wait(4000);
      const probes = r.seen().length;
      await act(() => r.f.engine.onStartRecording());
      expect(r.f.store.get().reconnectPhase).toBe('idle');
      r.server.down = false;
      await r.wait(20000);
      // No probe after the Start; only the heartbeat of a recording would ask (there is none).
      expect(r.seen().length).toBe(probes);
    },
    expected: { phases: ['idle', 'waiting', 'idle'], recording: false, starts: 2, dialogs: ['error'] },
  },
  {
    name: 'a user Stop while the badge waits ends the machine',
    run: async (r) => {
      r.server.down = 'refused';
      r.f.micHooks()!.requestReconnect('failed');
      await r.wait(4000);
      await act(() => r.f.engine.onStopRecording());
      r.server.down = false;
      await r.wait(20000);
    },
    expected: { phases: ['idle', 'waiting', 'idle'], recording: false, starts: 1, dialogs: [] },
  },
  {
    name: 'a stop while no server id is known: the probe asks for the ICE servers',
    run: async (r) => {
      r.f.store.setActions({ ...r.f.store.actions, getBackendSessionIds: () => [] });
      r.f.micHooks()!.requestReconnect('server-events closed');
      await r.wait(500);
      expect(r.seen()).toEqual(['0 GET /api/webrtc/ice-servers']);
    },
    expected: RESUMED,
  },
];

describe('heartbeat and reconnection', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it.each(cases)('$name', async ({ engine, run, expected }) => {
    const r = await recording(engine);
    await run(r);
    expect({
      phases: r.phases,
      recording: r.f.store.get().isAudioRecording,
      starts: r.starts(),
      dialogs: r.dialogs,
    }).toEqual(expected);
  });

  it('a restarted recording keeps the glossary of the last start and the open document', async () => {
    const r = await recording();
    await act(() => r.f.engine.stopRealtimeSession(true));
    expect(await act(() => r.f.engine.startRealtimeSession({ glossaryTerms: ['Vemora', 'stand-in'] }))).toBe(true);
    r.server.answers['be-mic-2'] = { alive: false, endReason: 'ice_disconnected' };
    await r.wait(10500);
    expect(r.f.store.get()).toMatchObject({ isAudioRecording: true, reconnectPhase: 'idle' });
    expect(r.f.subscribes.map((s) => [s.glossaryTerms, s.docNum])).toEqual([
      [undefined, null], [['Vemora', 'stand-in'], null], [['Vemora', 'stand-in'], null],
    ]);
  });

  it('the page going away sends a release beacon per session while recording, and none after; the stop releases neither again', async () => {
    const r = await recording();
    window.dispatchEvent(new Event('pagehide'));
    expect(r.f.backendReleases).toEqual(['beacon be-mic-1', 'beacon be-desktop-1']);
    await act(() => r.f.engine.onStopRecording());
    window.dispatchEvent(new Event('pagehide'));
    await r.wait(100);
    expect(r.f.backendReleases).toEqual(['beacon be-mic-1', 'beacon be-desktop-1']);
  });

  it('leaves no timer behind: not while waiting, once its component is gone, nor after the recording', async () => {
    const r = await recording();
    r.server.down = 'silent';
    r.f.micHooks()!.requestReconnect('failed');
    await r.wait(1000);
    expect(r.f.store.get().reconnectPhase).toBe('waiting');
    r.hook.unmount();
    await act(async () => {});
    expect(vi.getTimerCount()).toBe(0);

    const again = await recording();
    expect(vi.getTimerCount()).toBe(1);
    await act(() => again.f.engine.onStopRecording());
    await act(async () => {});
    expect(vi.getTimerCount()).toBe(0);
  });
});
