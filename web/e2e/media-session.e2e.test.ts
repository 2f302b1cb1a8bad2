// The media-server pipelines in headless Chromium with a real peer connection to the media
// server stand-in (a WebRTC peer in this process) and trickle ICE through the realtime-database
// stand-in. Runs in a private network namespace (npm run test:e2e), so the peers meet on a
// loopback of their own.
import { networkInterfaces } from 'node:os';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { SFU_SESSION_TIMEOUT_MS } from '../lib/media-server/client';
import { SERVER_EVENTS_LIMIT_MS } from '../lib/media-server/data-channels';
import { launchChromium, serveExport, type RunningServer } from './harness';
import {
  installFakeBridge, startMediaServerStandIn, startRealtimeDbStandIn,
  type MediaReply, type MediaRoute, type MediaServerStandIn, type RealtimeDbStandIn,
} from './standins';

const FAKE_MEDIA = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  '--allow-loopback-in-peer-connection',
  '--autoplay-policy=no-user-gesture-required',
];
const ANON_KEY = 'e2e-anon-key';

function onPrivateLoopback(): boolean {
  return Object.values(networkInterfaces()).flat().every((i) => i?.internal);
}

type Outcome = { ok: true } | { ok: false; name: string; message: string; statusCode?: number };
interface Run {
  base: string;
  db?: { url: string; anonKey: string };
  docNum?: string | null;
  mixerUp?: boolean;
  subscribe?: Record<string, unknown>;
}
interface PageState {
  events: Array<{ source: string; text: string }>;
  connected: number;
  sfuSessionId: string | null;
  backendSessionId: string | null;
  subscribedChannel: string | null;
  micAudio: { voice: boolean; paused: boolean; volume: number; tracks: number } | null;
  voiceLevel: number;
  attached: number[];
  desktop: { pc: boolean; sfuSessionId: string | null; backendSessionId: string | null; trackEnabled: boolean | null; calls: string[] };
}

let site: RunningServer;
let browser: Browser;
let db: RealtimeDbStandIn;
let media: MediaServerStandIn;
let context: BrowserContext | undefined;
let consoleLines: string[] = [];

beforeAll(async () => {
  if (!onPrivateLoopback()) {
    throw new Error('the WebRTC tests need a private network namespace: run them through `npm run test:e2e`');
  }
  db = await startRealtimeDbStandIn();
  [site, browser, media] = await Promise.all([serveExport('e2e'), launchChromium(FAKE_MEDIA), startMediaServerStandIn({ db })]);
});
afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), media?.close(), db?.close()]);
});
beforeEach(() => {
  media?.reset();
  db?.reset();
  consoleLines = [];
});
afterEach(async () => {
  await context?.close();
  context = undefined;
});

async function openFixture(options: { shell?: boolean; clock?: boolean } = {}): Promise<Page> {
  context ??= await browser.newContext();
  if (options.shell) await installFakeBridge(context);
  const page = await context.newPage();
  page.on('console', (m) => consoleLines.push(m.text()));
  if (options.clock) await page.clock.install();
  await page.goto(`${site.url}/e2e/media-session`);
  await page.waitForSelector('body[data-media-ready="1"]');
  // From here the page's timers move only when the test moves its clock.
  if (options.clock) await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  return page;
}

const start = (page: Page, which: 'startMic' | 'startDesktop', run: Run) =>
  page.evaluate(([w, r]) => (window as unknown as Record<string, Record<string, (r: Run) => Promise<Outcome>>>).__e2eMedia[w](r), [which, run] as const);
const stateOf = (page: Page) =>
  page.evaluate(() => (window as unknown as { __e2eMedia: { state(): PageState } }).__e2eMedia.state());
const release = (page: Page) =>
  page.evaluate(() => (window as unknown as { __e2eMedia: { release(): Promise<void> } }).__e2eMedia.release());
const withDb = (docNum: string | null, extra: Partial<Run> = {}): Run => ({
  base: media.url, db: { url: db.url, anonKey: ANON_KEY }, docNum, ...extra,
});
/** 'pending' when the promise has not settled shortly after the page's clock moved. */
const settledSoon = (promise: Promise<unknown>) =>
  Promise.race([promise.then(() => 'settled'), new Promise((resolve) => setTimeout(() => resolve('pending'), 500))]);
const bodyOf = (route: MediaRoute, index = 0) => media.callsTo(route)[index]?.json as Record<string, unknown>;

describe('a microphone session', () => {
  it('carries microphone audio up and the interpreter voice down, with session events on both channels', async () => {
    media.events({ 'oai-events': ['{"type":"response.input_audio_stats","vad":0.4}'] });
    const page = await openFixture();
    expect(await start(page, 'startMic', withDb('7'))).toEqual({ ok: true });
    const [peer] = media.peers();

    // The stand-in hears the fake microphone's tone; the page plays the stand-in's tone.
    await expect.poll(() => peer.received.peak).toBeGreaterThan(0.05);
    await expect.poll(async () => (await stateOf(page)).voiceLevel).toBeGreaterThan(0.05);
    const state = await stateOf(page);
    expect(state.connected).toBeGreaterThanOrEqual(1);
    expect(state.micAudio).toEqual({ voice: true, paused: false, volume: 0.8, tracks: 1 });

    await expect.poll(async () => (await stateOf(page)).subscribedChannel).toBe('open');
    peer.send('subscribed', '{"type":"response.audio_transcript.delta","transcript":"hi","content_index":0}');
    peer.send('subscribed', 'not json');
    peer.send('oai-events', '{"type":"response.user_transcript.final"}');
    await expect.poll(async () => (await stateOf(page)).events.length).toBe(3);
    // Channels are separate streams: their messages may interleave.
    expect((await stateOf(page)).events).toEqual(expect.arrayContaining([
      { source: 'mic', text: '{"type":"response.input_audio_stats","vad":0.4}' },
      { source: 'mic', text: '{"type":"response.audio_transcript.delta","transcript":"hi","content_index":0}' },
      { source: 'mic', text: '{"type":"response.user_transcript.final"}' },
    ]));
    expect(consoleLines.some((l) => l.startsWith('[DataChannel] Parse error:'))).toBe(true);
  });

  it('with an echo voice plays the microphone back down the voice path', async () => {
    const echo = await startMediaServerStandIn({ voice: { kind: 'echo', delayMs: 200 } });
    try {
      const page = await openFixture();
      expect(await start(page, 'startMic', { base: echo.url, docNum: null })).toEqual({ ok: true });
      await expect.poll(() => echo.peers()[0].received.peak).toBeGreaterThan(0.05);
      await expect.poll(async () => (await stateOf(page)).voiceLevel).toBeGreaterThan(0.05);
    } finally {
      await echo.close();
    }
  });

  it('with the mixer up hands the voice to the mixer and not to the hidden audio element', async () => {
    const page = await openFixture();
    expect(await start(page, 'startMic', withDb(null, { mixerUp: true }))).toEqual({ ok: true });
    await expect.poll(async () => (await stateOf(page)).attached).toEqual([1]);
    expect((await stateOf(page)).micAudio).toBeNull();
  });

  it('no media-server request carries a token, and each is sent with the JSON content type', async () => {
    const page = await openFixture();
    expect(await start(page, 'startMic', withDb(null))).toEqual({ ok: true });
    await release(page);
    const calls = media.requests().filter((r) => !r.preflight);
    expect(calls.map((c) => c.route)).toEqual(expect.arrayContaining(['sessions/new', 'tracks/push', 'subscribe', 'tracks/pull', 'renegotiate', 'datachannels/new', 'session/read', 'tracks/close', 'cleanup']));
    for (const call of calls) {
      expect(call.headers['content-type']).toBe('application/json');
      expect(call.headers.authorization).toBeUndefined();
    }
  });
});

describe('the error table', () => {
  interface Case {
    name: string;
    script: Array<[MediaRoute, MediaReply[]]>;
    mic: Partial<Outcome> & { ok: boolean };
    desktop: Partial<Outcome> & { ok: boolean };
  }
  const fetchError = (message: string, statusCode: number) => ({ ok: false, name: 'StartFetchError', message, statusCode });
  const plain = (message: string) => ({ ok: false, name: 'Error', message });
  const cases: Case[] = [
    {
      name: 'sessions/new 503',
      script: [['sessions/new', [{ status: 503 }]]],
      mic: fetchError('Failed to create Cloudflare session', 503),
      desktop: fetchError('Failed to create desktop Cloudflare session', 503),
    },
    {
      name: 'sessions/new 426',
      script: [['sessions/new', [{ status: 426 }]]],
      mic: fetchError('Failed to create Cloudflare session', 426),
      desktop: fetchError('Failed to create desktop Cloudflare session', 426),
    },
    {
      name: 'sessions/new without a session id',
      script: [['sessions/new', [{ omit: ['sessionId'] }]]],
      mic: plain('MIC_BOOTSTRAP_MISSING'),
      desktop: plain('Failed to create desktop Cloudflare session'),
    },
    {
      name: 'push not OK',
      script: [['tracks/push', [{ status: 500 }]]],
      mic: fetchError('Failed to add mic tracks to Cloudflare session', 500),
      desktop: fetchError('Failed to add desktop tracks', 500),
    },
    {
      name: 'push without a track name',
      script: [['tracks/push', [{ set: { tracks: [{}] } }]]],
      mic: plain('MIC_TRACK_MISSING'),
      desktop: plain('DESKTOP_TRACK_MISSING'),
    },
    {
      name: 'renegotiation asked for and refused',
      script: [['tracks/push', [{ set: { requiresImmediateRenegotiation: true } }]], ['renegotiate', [{ status: 409 }]]],
      mic: fetchError('Failed to renegotiate mic session', 409),
      desktop: fetchError('Failed to renegotiate desktop session', 409),
    },
    {
      name: 'subscribe not OK, with its text',
      script: [['subscribe', [{ status: 429, text: 'slow down' }]]],
      mic: fetchError('Mic session subscribe failed: slow down', 429),
      desktop: fetchError('Desktop session subscribe failed: slow down', 429),
    },
    {
      name: 'datachannels/new not OK, with its text',
      script: [['datachannels/new', [{ status: 500, text: 'no channel' }]]],
      mic: fetchError('Mic datachannel subscribe failed: no channel', 500),
      desktop: fetchError('Desktop datachannel subscribe failed: no channel', 500),
    },
    {
      name: 'datachannels/new without an id',
      script: [['datachannels/new', [{ set: { dataChannels: [{}] } }]]],
      mic: plain('Mic datachannel id missing'),
      desktop: plain('Desktop datachannel id missing'),
    },
    { name: 'subscribe without ttsTrackName', script: [['subscribe', [{ omit: ['ttsTrackName'] }]]], mic: { ok: true }, desktop: { ok: true } },
    { name: 'subscribe without dataChannelName', script: [['subscribe', [{ omit: ['dataChannelName'] }]]], mic: { ok: true }, desktop: { ok: true } },
    { name: 'TTS pull refused', script: [['tracks/pull', [{ status: 500, text: 'no voice' }]]], mic: { ok: true }, desktop: { ok: true } },
  ];

  // One page runs every case: each start builds its pipeline afresh.
  let tablePage: Page;
  beforeAll(async () => {
    tablePage = await (await browser.newContext()).newPage();
    tablePage.on('console', (m) => consoleLines.push(m.text()));
    await tablePage.goto(`${site.url}/e2e/media-session`);
    await tablePage.waitForSelector('body[data-media-ready="1"]');
  });
  afterAll(() => tablePage?.context().close());

  it.each(cases.flatMap((c) => [
    [c.name, 'startMic', c] as const,
    [c.name, 'startDesktop', c] as const,
  ]))('%s (%s)', async (_name, which, c) => {
    for (const [route, replies] of c.script) media.script(route, replies);
    const page = tablePage;
    const outcome = await start(page, which, withDb(null));
    expect(outcome).toEqual(which === 'startMic' ? c.mic : c.desktop);
    const pulls = media.callsTo('tracks/pull').length;
    if (c.name === 'subscribe without ttsTrackName') expect(pulls).toBe(0);
    if (c.name === 'subscribe without dataChannelName') expect(media.callsTo('datachannels/new')).toHaveLength(0);
    if (c.name === 'TTS pull refused' && which === 'startMic') {
      expect(consoleLines.some((l) => l.startsWith('[TTS Track] Subscribe error:') && l.includes('TTS track subscribe failed: 500 no voice'))).toBe(true);
    }
    if (which === 'startDesktop' && !outcome.ok) {
      // A failed computer-sound setup releases its capture and forgets its objects.
      const { desktop } = await stateOf(page);
      expect(desktop).toMatchObject({ pc: false, sfuSessionId: null, backendSessionId: null, calls: ['stop loopback', 'cleanup'] });
      expect(consoleLines.some((l) => l.startsWith('[Desktop] Setup failed:'))).toBe(true);
    }
  });

  it.each([
    ['startMic', 'ICE connection timeout'],
    ['startDesktop', 'Desktop ICE connection timeout'],
  ] as const)('"server-events" not open after 20000 ms fails %s with "%s"', async (which, message) => {
    // Answers without candidates and no document: ICE cannot complete.
    const silent = await startMediaServerStandIn({ trickleOnly: true });
    try {
      const page = await openFixture({ clock: true });
      const outcome = start(page, which, { base: silent.url, docNum: null });
      await expect.poll(() => silent.callsTo('datachannels/new').length).toBe(1);
      await page.clock.runFor(SERVER_EVENTS_LIMIT_MS - 1);
      expect(await settledSoon(outcome)).toBe('pending');
      await page.clock.runFor(1);
      expect(await outcome).toEqual({ ok: false, name: 'Error', message });
    } finally {
      await silent.close();
    }
  });

  it('the microphone SFU session request is aborted after 8000 ms', async () => {
    media.script('sessions/new', [{ delayMs: 30_000 }]);
    const page = await openFixture({ clock: true });
    const outcome = start(page, 'startMic', withDb(null));
    await expect.poll(() => media.callsTo('sessions/new').length).toBe(1);
    await page.clock.runFor(SFU_SESSION_TIMEOUT_MS - 1);
    expect(await settledSoon(outcome)).toBe('pending');
    await page.clock.runFor(1);
    expect(await outcome).toMatchObject({ ok: false, name: 'AbortError' });
  });
});

describe('trickle ICE', () => {
  let trickle: MediaServerStandIn;
  beforeAll(async () => {
    // Its answers carry no candidates: the connection comes up only through the database.
    trickle = await startMediaServerStandIn({ db, trickleOnly: true });
  });
  afterAll(() => trickle?.close());
  beforeEach(() => trickle.reset());

  it('with a document, inserts candidates only after SUBSCRIBED and connects through the backend\'s', async () => {
    db.scriptJoins({ reply: 'ok', delayMs: 300 });
    const page = await openFixture();
    expect(await start(page, 'startMic', { ...withDb('7'), base: trickle.url })).toEqual({ ok: true });
    const [peer] = trickle.peers();
    const log = db.log();
    const joined = log.findIndex((e) => e.kind === 'joined');
    const inserts = log.filter((e) => e.kind === 'insert');
    expect(log[0]).toMatchObject({
      kind: 'join', topic: `realtime:webrtc:7:${peer.id}`,
      postgresChanges: [{ event: 'INSERT', schema: 'public', table: 'webrtc_signaling', filter: `target_peer_id=eq.client-${peer.id}` }],
    });
    expect(inserts.length).toBeGreaterThan(0);
    expect(log.findIndex((e) => e.kind === 'insert')).toBeGreaterThan(joined);
    for (const insert of inserts) {
      expect(insert).toMatchObject({
        table: 'webrtc_signaling',
        row: { doc_num: '7', peer_id: `client-${peer.id}`, target_peer_id: `backend-${peer.id}`, message_type: 'ice-candidate' },
      });
      expect(Object.keys(insert.kind === 'insert' ? (insert.row.payload as object) : {}).sort()).toEqual(['candidate', 'sdpMLineIndex', 'sdpMid', 'usernameFragment']);
    }
    // The backend's candidates went out as INSERT changes to the client's channel and were added.
    expect(peer.sentCandidates.length).toBeGreaterThan(0);
    expect(log.filter((e) => e.kind === 'change' && e.row.target_peer_id === `client-${peer.id}`)).toHaveLength(peer.sentCandidates.length);
    const remoteTypes = await page.evaluate(() =>
      (window as unknown as { __e2eMedia: { remoteCandidateTypes(): Promise<string[]> } }).__e2eMedia.remoteCandidateTypes());
    expect(remoteTypes).toContain('host');

    // Rows of other types are ignored; a row without a candidate is refused and logged.
    const row = { doc_num: '7', peer_id: `backend-${peer.id}`, target_peer_id: `client-${peer.id}` };
    db.insert('webrtc_signaling', { ...row, message_type: 'offer', payload: { sdp: 'x' } });
    db.insert('webrtc_signaling', { ...row, message_type: 'ice-candidate', payload: null });
    await expect.poll(() => consoleLines.filter((l) => l.startsWith('[Trickle ICE] Failed to add backend candidate:'))).toHaveLength(1);
    expect((await stateOf(page)).connected).toBeGreaterThanOrEqual(1);
    await release(page);
    await expect.poll(() => db.log().some((e) => e.kind === 'leave')).toBe(true);
  });

  it('a refused join still makes signalling ready: the warning, then the inserts', async () => {
    db.scriptJoins({ reply: 'error' });
    const page = await openFixture();
    expect(await start(page, 'startMic', { ...withDb('7'), base: trickle.url })).toEqual({ ok: true });
    expect(consoleLines).toContain('[Trickle ICE] Signaling channel status: CHANNEL_ERROR');
    expect(db.log().some((e) => e.kind === 'insert')).toBe(true);
    expect(trickle.peers()[0].addedClientCandidates.length).toBeGreaterThan(0);
  });

  it('without a document opens no channel and sends no candidate; docNum is null in both bodies', async () => {
    const page = await openFixture();
    const [mic, desktop] = await Promise.all([start(page, 'startMic', withDb(null)), start(page, 'startDesktop', withDb(null))]);
    expect([mic, desktop]).toEqual([{ ok: true }, { ok: true }]);
    expect(db.log()).toEqual([]);
    expect(media.callsTo('subscribe').map((c) => (c.json as { docNum: unknown }).docNum)).toEqual([null, null]);
  });
});

describe('the subscribe bodies', () => {
  const inputs = {
    inputLangCode: undefined, outputLangCode: undefined, enableTTS: true, desktopEnableTts: false, isPushToTalkEnabled: true,
    canBroadcast: true, glossaryTerms: ['Vemora', 'SFU'], appChannel: 'beta', enableDiarization: true,
    speakerGender: 'female', interpreterVoice: 'male', appVersion: '0.7.0',
  };
  // field, microphone, computer sound (the ids and track names are each session's own)
  const table: Array<[string, unknown, unknown]> = [
    ['clientSessionId', 'mic SFU id', 'desktop SFU id'],
    ['trackName', 'mic track', 'desktop track'],
    ['inputLang', 'en', 'en'],
    ['outputLang', 'zh', 'zh'],
    ['enableTTS', true, false],
    ['docNum', '12', '12::desktop'],
    ['enableBroadcast', true, true],
    ['glossaryTerms', ['Vemora', 'SFU'], ['Vemora', 'SFU']],
    ['isPushToTalkEnabled', true, false],
    ['isUseGroq', true, true],
    ['enableDiarization', true, true],
    ['speakerGender', 'female', 'neutral'],
    ['interpreterVoice', 'male', 'male'],
    ['platform', 'windows', 'windows'],
    ['appVersion', '0.7.0', '0.7.0'],
  ];

  async function bodies(shell: boolean, run: (base: Run) => Run) {
    const page = await openFixture({ shell });
    const outcomes = await Promise.all([start(page, 'startMic', run(withDb('12'))), start(page, 'startDesktop', run(withDb('12')))]);
    expect(outcomes).toEqual([{ ok: true }, { ok: true }]);
    const state = await stateOf(page);
    const subscribes = media.callsTo('subscribe').map((c) => c.json as Record<string, unknown>);
    const mic = subscribes.find((b) => b.clientSessionId === state.sfuSessionId)!;
    const desktop = subscribes.find((b) => b.clientSessionId === state.desktop.sfuSessionId)!;
    const pushedName = (sfu: string | null) => media.peers().find((p) => p.id === sfu)?.trackName;
    return { mic, desktop, ids: { mic: state.sfuSessionId, desktop: state.desktop.sfuSessionId }, pushedName };
  }

  it('inside the shell on this host: every field of both sessions, in order', async () => {
    const { mic, desktop, ids, pushedName } = await bodies(true, (r) => ({ ...r, subscribe: inputs }));
    const resolve = (value: unknown, source: 'mic' | 'desktop') =>
      value === 'mic SFU id' || value === 'desktop SFU id' ? ids[source] : value === 'mic track' || value === 'desktop track' ? pushedName(ids[source]) : value;
    expect(Object.keys(mic)).toEqual(table.map(([field]) => field));
    expect(Object.keys(desktop)).toEqual(table.map(([field]) => field));
    for (const [field, micValue, desktopValue] of table) {
      expect([field, mic[field]]).toEqual([field, resolve(micValue, 'mic')]);
      expect([field, desktop[field]]).toEqual([field, resolve(desktopValue, 'desktop')]);
    }
  });

  it('in a browser, without a document, glossary or broadcast right: "web", null, false and no glossary', async () => {
    const { mic, desktop } = await bodies(false, (r) => ({
      ...r, docNum: null,
      subscribe: { ...inputs, glossaryTerms: [], inputLangCode: 'ko', outputLangCode: 'ja', isPushToTalkEnabled: false, appChannel: 'stable', speakerGender: 'unknown' },
    }));
    expect(mic).toMatchObject({ inputLang: 'ko', outputLang: 'ja', enableTTS: false, docNum: null, enableBroadcast: false, isPushToTalkEnabled: false, enableDiarization: false, speakerGender: 'male', platform: 'web' });
    expect(desktop).toMatchObject({ docNum: null, enableBroadcast: false, enableDiarization: false, speakerGender: 'neutral', platform: 'web' });
    expect('glossaryTerms' in mic || 'glossaryTerms' in desktop).toBe(false);
  });
});

describe('release', () => {
  it('reads the SFU session, closes its tracks by mid with force, and releases the backend session', async () => {
    const page = await openFixture();
    expect(await start(page, 'startMic', withDb(null))).toEqual({ ok: true });
    const [peer] = media.peers();
    const mids = peer.pc.getTransceivers().map((t) => t.mid).filter((m) => m !== null);
    const { backendSessionId } = await stateOf(page);
    await release(page);
    // The two releases run side by side; within the SFU release the read comes first.
    const calls = media.requests().filter((r) => !r.preflight && ['session/read', 'tracks/close'].includes(String(r.route)));
    expect(calls.map((c) => `${c.method} ${c.path}`)).toEqual([
      `GET /api/cloudflare/sessions/${peer.id}`,
      `PUT /api/cloudflare/sessions/${peer.id}/tracks/close`,
    ]);
    expect(media.callsTo('cleanup').map((c) => `${c.method} ${c.path}`)).toEqual(['POST /api/webrtc/cleanup']);
    expect(mids.length).toBeGreaterThan(0);
    expect(bodyOf('tracks/close')).toEqual({ tracks: mids.map((mid) => ({ mid })), force: true });
    expect(bodyOf('cleanup')).toEqual({ backendSessionId });
  });

  it('only logs its failures', async () => {
    media.script('session/read', [{ status: 500 }]);
    media.script('cleanup', [{ status: 502 }]);
    const page = await openFixture();
    expect(await start(page, 'startMic', withDb(null))).toEqual({ ok: true });
    await release(page);
    expect(media.callsTo('tracks/close')).toHaveLength(0);
    expect(consoleLines.some((l) => l.startsWith('[Backend] Cleanup error:'))).toBe(true);
  });
});
