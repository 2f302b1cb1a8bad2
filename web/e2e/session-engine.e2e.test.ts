// The session engine on the overlay page "/r" in headless Chromium, signed in through the fake
// host bridge: both pipelines against the media-server stand-in (the microphone and the
// computer sound relayed from fake "audio-chunk" events, as the host sends them), the record
// button's disabled spans, and what Stop releases. Runs in a private network namespace.
import { networkInterfaces } from 'node:os';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { MAX_SEGMENT_TEXT } from '../lib/session-events/event-fields';
import { MAX_TRANSCRIPT_SEGMENTS } from '../lib/session-events/transcript-model';
import { deferVirtualMicInstall } from './deferred-virtual-mic';
import { launchChromium, serveExport, type RunningServer } from './harness';
import {
  installFakeBridge, routeRestTo, type FakeBridgeOptions, startMediaServerStandIn, startRestStandIn, type MediaServerStandIn, type RestStandIn,
  type SfuPeer,
} from './standins';

// No getUserMedia grant on this page: without it Chromium hides host candidates behind mDNS names.
const FAKE_MEDIA = ['--allow-loopback-in-peer-connection', '--autoplay-policy=no-user-gesture-required', '--disable-features=WebRtcHideLocalIpsWithMdns'];
const FAR = String(Date.now() + 3600_000);
const TOKENS = { cookie_accessToken: 'acc-1', cookie_accessToken_exp: FAR, cookie_refreshToken: 'ref-1', cookie_refreshToken_exp: FAR };
const USER = { role: 'user', is_approved: true, email: 'u@example.test', name: 'U', picture: [], affiliation: '', can_broadcast: false };

let site: RunningServer;
let browser: Browser;
let rest: RestStandIn;
let media: MediaServerStandIn;
let context: BrowserContext | undefined;
let consoleLines: string[] = [];

beforeAll(async () => {
  if (!Object.values(networkInterfaces()).flat().every((i) => i?.internal)) {
    throw new Error('the WebRTC tests need a private network namespace: run them through `npm run test:e2e`');
  }
  [site, browser, rest, media] = await Promise.all([serveExport('e2e'), launchChromium(FAKE_MEDIA), startRestStandIn(), startMediaServerStandIn()]);
});
afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), rest?.close(), media?.close()]);
});
afterEach(async (test) => {
  if (test.task.result?.state === 'fail') {
    console.log(consoleLines.join('\n'), media.requests().map((r) => `${r.method} ${r.path} ${r.preflight}`));
  }
  consoleLines = [];
  await context?.close();
  context = undefined;
  media.reset();
  rest.reset();
});

/** The record button's states, in order, as a mutation observer saw them. */
function watchButton(): void {
  const w = window as unknown as { __buttonStates: string[] };
  w.__buttonStates = [];
  const note = () => {
    const button = document.querySelector('[data-record-button]') as HTMLButtonElement | null;
    if (!button) return;
    const state = `${button.disabled ? 'disabled' : 'enabled'} ${button.textContent}`;
    if (w.__buttonStates[w.__buttonStates.length - 1] !== state) w.__buttonStates.push(state);
  };
  new MutationObserver(note).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
}

/** A 440 Hz tone as the host's 40 ms chunks, for both capture keys, while the page lives. */
function feedHostAudio(): void {
  const w = window as unknown as { __e2eHostEmit: (event: string, payload: unknown) => void };
  let phase = 0;
  setInterval(() => {
    const samples = new Float32Array(1920);
    for (let i = 0; i < samples.length; i++) samples[i] = 0.3 * Math.sin((2 * Math.PI * 440 * phase++) / 48000);
    const bytes = new Uint8Array(samples.buffer);
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    for (const source of ['mic', 'loopback']) {
      w.__e2eHostEmit('audio-chunk', { samples_b64: btoa(text), sample_rate: 48000, channels: 1, source });
    }
  }, 40);
}

async function openRecordPage(replies: FakeBridgeOptions['replies'] = {}, path = '/r'): Promise<Page> {
  rest.script('/api/auth', [{ body: { data: USER } }]);
  context = await browser.newContext();
  await installFakeBridge(context, { protectedStore: TOKENS, replies });
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  await routeRestTo(context, appConfig.defaultWebRtcBaseUrl, media.url);
  await context.addInitScript(watchButton);
  await context.addInitScript(deferVirtualMicInstall);
  const page = await context.newPage();
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  await page.goto(site.url + path);
  await page.waitForSelector('[data-record-button]:not([disabled])');
  await page.evaluate(feedHostAudio);
  return page;
}

const calls = (route: Parameters<MediaServerStandIn['callsTo']>[0]) => media.callsTo(route).filter((r) => !r.preflight);
const hostCommands = (page: Page) =>
  page.evaluate(() => (window as unknown as { __e2eHostCalls: Array<{ command: string; args: unknown }> }).__e2eHostCalls);
const buttonStates = (page: Page) => page.evaluate(() => (window as unknown as { __buttonStates: string[] }).__buttonStates);

describe('a recording on the overlay page', () => {
  it('Start connects both pipelines, Stop releases both sessions, the button waits for both', async () => {
    // The subscribe answers late, so the span from Start to connected is long enough to see.
    media.script('subscribe', [{ delayMs: 600 }]);
    const page = await openRecordPage();
    const button = page.locator('[data-record-button]');
    await button.click();
    await expect.poll(() => button.textContent()).toBe('Stop');
    expect(await button.isDisabled()).toBe(false);

    // Two SFU sessions, each carrying the host's tone; two interpretation sessions.
    await expect.poll(() => media.peers().length).toBe(2);
    for (const peer of media.peers()) await expect.poll(() => peer.received.peak).toBeGreaterThan(0.05);
    // Both interpretation sessions are set up to the end (their channels subscribed).
    await expect.poll(() => media.peers().every((p) => p.openChannels.has('subscribed'))).toBe(true);
    const backends = calls('subscribe');
    expect(backends).toHaveLength(2);
    const captures = (await hostCommands(page)).filter((c) => c.command === 'start_audio_capture').map((c) => c.args);
    expect(captures).toEqual([
      { mode: 'mic', deviceId: null, source: 'mic' },
      { mode: 'loopback', deviceId: null, source: 'loopback' },
    ]);
    expect(await buttonStates(page)).toEqual(['enabled Start', 'disabled …', 'enabled Stop']);

    await button.click();
    await expect.poll(() => button.textContent()).toBe('Start');
    expect(await buttonStates(page)).toEqual(['enabled Start', 'disabled …', 'enabled Stop', 'disabled …', 'enabled Start']);
    // Every SFU session's tracks closed and every backend session released.
    await expect.poll(() => calls('cleanup').length).toBe(2);
    await expect.poll(() => calls('tracks/close').length).toBe(2);
    const closed = new Set(calls('tracks/close').map((r) => r.path.split('/')[4]));
    expect(closed).toEqual(new Set(media.peers().map((p) => p.id)));
    const stops = (await hostCommands(page)).filter((c) => c.command === 'stop_audio_capture').map((c) => c.args);
    expect(stops).toContainEqual({ source: null });
  }, 60_000);

  it('a 503 of the SFU session shows the mapped dialog and leaves the page ready for a new Start', async () => {
    media.script('sessions/new', [{ status: 503 }, { status: 200 }]);
    const page = await openRecordPage();
    await page.locator('[data-record-button]').click();
    const dialog = page.getByRole('dialog', { name: 'Server connection failed' });
    await expect.poll(() => dialog.textContent()).toContain('The audio server is busy right now.');
    await page.getByRole('button', { name: 'OK' }).click();
    expect(await dialog.count()).toBe(0);
    expect(await page.locator('[data-record-button]').textContent()).toBe('Start');
    expect(await page.locator('[data-record-button]').isDisabled()).toBe(false);
  });

  it('an app below the minimum version gets the forced-update dialog at mount and on Start, and records nothing', async () => {
    media.script('min-version', [{ set: { minVersion: '0.7.1' } }]);
    const page = await openRecordPage({ 'plugin:app|version': { value: '0.7.0' } });
    const dialog = page.getByRole('dialog', { name: 'Update required' });
    await expect.poll(() => dialog.count()).toBe(1);
    await page.getByRole('button', { name: 'Later' }).click();
    expect(await dialog.count()).toBe(0);
    await page.locator('[data-record-button]').click();
    await expect.poll(() => dialog.count()).toBe(1);
    expect(calls('sessions/new')).toHaveLength(0);
  });

  it('Start on "/" moves to "/r" and records there; the query keeps the settings but not "rec"', async () => {
    const page = await openRecordPage({}, '/');
    const button = page.locator('[data-record-button]');
    await button.click();
    await expect.poll(() => button.textContent()).toBe('Stop');
    const url = new URL(page.url());
    expect(url.pathname).toBe('/r');
    expect(url.searchParams.get('rec')).toBeNull();
    expect(url.searchParams.get('mode')).toBe('offline');
    await button.click();
    await expect.poll(() => button.textContent()).toBe('Start');
    expect(new URL(page.url()).pathname).toBe('/r');
  }, 60_000);
});

describe('the document of a recording', () => {
  it('after Stop its history row shows the generated title that the bar shows', async () => {
    rest.account.set({ generatedTitle: 'Quarterly review' });
    const page = await openRecordPage({}, '/');
    const button = page.locator('[data-record-button]');
    await button.click();
    await expect.poll(() => button.textContent()).toBe('Stop');
    await expect.poll(() => media.peers().filter((p) => p.openChannels.has('oai-events')).length).toBe(2);
    // One segment from each source: the second one names the document.
    const said = { type: 'response.user_transcript.done', chat_history: [{ contentIndex: 0, content: [{ text: 'Good morning everyone.' }] }] };
    expect(media.sendNow('oai-events', [JSON.stringify(said)])).toBe(2);
    await expect.poll(() => page.locator('[data-title-field]').inputValue()).toBe('Quarterly review');
    await expect.poll(() => rest.account.get().documents.map((d) => d.doc_name)).toEqual(['Quarterly review']);
    await button.click();
    await expect.poll(() => button.textContent()).toBe('Start');

    const docNum = new URL(page.url()).searchParams.get('doc_num');
    await page.locator('[data-doc-list-button]').click();
    await expect.poll(() => page.locator(`[data-doc-history] [data-doc-row="${docNum}"] [data-doc-title]`).textContent()).toBe('Quarterly review');
  }, 60_000);
});

/** Waits until the record button reads e.g. "enabled Stop". */
const untilButton = (page: Page, state: string) =>
  expect.poll(() => page.evaluate(() => {
    const b = document.querySelector('[data-record-button]') as HTMLButtonElement | null;
    return b ? `${b.disabled ? 'disabled' : 'enabled'} ${b.textContent}` : 'none';
  }), { timeout: 30_000 }).toBe(state);

describe('repeated and interrupted starts and stops', () => {
  const captureCalls = async (page: Page) =>
    (await hostCommands(page)).filter((c) => c.command === 'start_audio_capture' || c.command === 'stop_audio_capture');

  it('Stop while the computer sound still connects, then Start: the stopped start fails late and leaves the new capture running', async () => {
    // The first start's computer-sound session answers only once the second start has subscribed
    // both its sessions, and its interpretation session is then refused (the fourth subscribe).
    let answerLate!: () => void;
    const late = new Promise<void>((resolve) => {
      answerLate = resolve;
    });
    media.script('sessions/new', [{}, { hold: late }, {}]);
    media.script('subscribe', [{}, {}, {}, { status: 500 }]);
    const page = await openRecordPage();
    const button = page.locator('[data-record-button]');
    await button.click();
    await untilButton(page, 'enabled Stop');
    await button.click();
    await untilButton(page, 'enabled Start');
    await button.click();
    await untilButton(page, 'enabled Stop');
    const loopbackStarts = async () =>
      (await captureCalls(page)).filter((c) => c.command === 'start_audio_capture' && (c.args as { source: string }).source === 'loopback').length;
    await expect.poll(loopbackStarts).toBe(2);
    await expect.poll(() => calls('subscribe').length, { timeout: 20_000 }).toBe(3);
    const started = (await captureCalls(page)).length;
    answerLate();

    // Both SFU sessions of the stopped start are released, the late one too, while the new recording runs.
    await expect.poll(() => calls('tracks/close').length, { timeout: 20_000 }).toBe(2);
    expect((await captureCalls(page)).slice(started)).toEqual([]);
    expect(await button.textContent()).toBe('Stop');

    await button.click();
    await expect.poll(() => button.textContent()).toBe('Start');
    await expect.poll(() => new Set(calls('tracks/close').map((r) => r.path.split('/')[4])).size).toBe(4);
    expect(new Set(calls('tracks/close').map((r) => r.path.split('/')[4]))).toEqual(new Set(media.peers().map((p) => p.id)));
    await expect.poll(() => calls('cleanup').length).toBe(3);
  }, 60_000);

  it('a double click on Start on "/" creates one document; a double click on Stop stops once', async () => {
    // A slow credit check leaves room for the second click.
    rest.script('/api/user/credit', [{ delayMs: 300, body: { minLeft: 600, totalCredits: 600 } }]);
    const page = await openRecordPage({}, '/');
    const button = page.locator('[data-record-button]');
    await button.dblclick();
    await untilButton(page, 'enabled Stop');
    expect(rest.callsTo('/api/log/doc').filter((r) => r.method === 'POST' && !r.preflight)).toHaveLength(1);
    expect(calls('sessions/new')).toHaveLength(2);
    // Stop is enabled by the first open channel; a Stop while the other pipeline still connects
    // rightly ends it before its subscribe, and then it has no backend session to clean up.
    await expect.poll(() => calls('subscribe').length, { timeout: 30_000 }).toBe(2);

    const before = (await hostCommands(page)).length;
    await button.dblclick();
    await untilButton(page, 'enabled Start');
    // One stop of every capture (the computer sound's pipeline, still subscribing, may stop its own).
    const stopsOfAll = (await hostCommands(page)).slice(before)
      .filter((c) => c.command === 'stop_audio_capture' && (c.args as { source: unknown }).source === null);
    expect(stopsOfAll).toHaveLength(1);
    await expect.poll(() => calls('cleanup').length).toBe(2);
  }, 60_000);

  it('an interpretation that arrives with the Stop fills its own caption, not a new one, and is not translated again', async () => {
    const page = await openRecordPage();
    const button = page.locator('[data-record-button]');
    await button.click();
    await untilButton(page, 'enabled Stop');
    await expect.poll(() => media.peers().filter((p) => p.openChannels.has('oai-events')).length).toBe(2);
    // One untranslated segment from each source.
    const said = { type: 'response.user_transcript.done', chat_history: [{ contentIndex: 0, content: [{ text: 'Good morning everyone.' }] }] };
    expect(media.sendNow('oai-events', [JSON.stringify(said)])).toBe(2);
    const micCaption = page.locator('[data-caption-index]:has([data-source-icon="mic"])');
    await expect.poll(() => page.locator('[data-caption-index]').count()).toBe(2);

    const micIndex = await micCaption.getAttribute('data-caption-index');
    // The microphone's answer goes out with the Stop: it arrives while the Stop waits for
    // translations (or just before), well inside that wait, so no REST translation is asked for it.
    const done = { type: 'response.audio_transcript.done', content_index: 0, transcript: 'Bonjour à tous.' };
    const stopped = button.click();
    expect(media.sendNow('oai-events', [JSON.stringify(done)])).toBeGreaterThan(0);
    await stopped;
    await untilButton(page, 'enabled Start');
    await expect.poll(() => micCaption.locator('[data-interpretation]').textContent()).toBe('Bonjour à tous.');
    expect(await page.locator('[data-caption-index]').count()).toBe(2);
    expect(await micCaption.locator('[data-transcript]').textContent()).toBe('Good morning everyone.');
    expect(consoleLines.some((l) => l.includes('[Stop] Checking for untranslated segments...'))).toBe(true);
    expect(consoleLines.filter((l) => l.includes(`[Stop] Translating segment ${micIndex}:`))).toEqual([]);
  }, 60_000);

  it('an ICE server list the browser refuses is not used: every Start connects with the fallback', async () => {
    media.script('ice-servers', [{ set: { iceServers: [{ urls: 'turn:127.0.0.1:3478' }] } }]);
    const page = await openRecordPage();
    const button = page.locator('[data-record-button]');
    for (let start = 1; start <= 2; start++) {
      await button.click();
      await untilButton(page, 'enabled Stop');
      // The first channel to open enables Stop; the other pipeline may still be connecting, and a
      // Stop then rightly ends it before its subscribe.
      await expect.poll(() => calls('subscribe').length, { timeout: 30_000 }).toBe(2 * start);
      await button.click();
      await untilButton(page, 'enabled Start');
    }
    expect(await page.getByRole('dialog').count()).toBe(0);
  }, 60_000);
});

describe('a reconnection', () => {
  const ONLY_NEW = 'only the new peers receive audio';

  /**
   * Waits until only the peers `isNew` picks still receive audio at the media server: each of
   * them takes 50 packets (a second of audio) while every other peer takes none. A reading in
   * which another one took some starts the count again.
   */
  async function untilOnlyNewPeersReceive(isNew: (peer: SfuPeer) => boolean): Promise<void> {
    const read = async () => new Map(await Promise.all(media.peers().map(async (p) => [p.id, await p.rtpPackets()] as const)));
    let base = await read();
    await expect.poll(async () => {
      const now = await read();
      const peers = media.peers().map((p) => ({ id: p.id, isNew: isNew(p), taken: (now.get(p.id) ?? 0) - (base.get(p.id) ?? 0) }));
      const seen = peers.map((p) => `${p.id}${p.isNew ? ' (new)' : ''}: ${p.taken}`).join(', ');
      if (peers.some((p) => !p.isNew && p.taken !== 0)) base = now;
      else if (peers.filter((p) => p.isNew && p.taken >= 50).length === 2) return ONLY_NEW;
      return `audio packets since the count began: ${seen}`;
    }, { timeout: 60_000 }).toBe(ONLY_NEW);
  }

  const endSessions = async (endReason: string) => {
    const answer = await fetch(`${media.url}/__control/end-session`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ endReason }),
    });
    expect(answer.status).toBe(200);
  };

  it.each([
    ['the server ended both sessions for idle time', () => endSessions('idle_timeout')],
    // The microphone's session is the first the start asks for.
    ['the server dropped the microphone\'s "server-events" channel', async () => expect(media.peers()[0].closeChannel('server-events')).toBe(true)],
  ])('once %s, the media server receives only the new sessions\' two streams', async (_lost, loseConnection) => {
    // With the virtual microphone the stop hands the live microphone to the idle pass-through:
    // an old connection left open would go on sending it.
    const page = await openRecordPage({ virtual_mic_is_loaded: { value: true } });
    const button = page.locator('[data-record-button]');
    await button.click();
    await untilButton(page, 'enabled Stop');
    // Both sessions set up to the end, every channel open at the server.
    const connected = (p: SfuPeer) => ['server-events', 'oai-events', 'subscribed'].every((label) => p.openChannels.has(label));
    await expect.poll(() => media.peers().filter(connected).length, { timeout: 30_000 }).toBe(2);
    const old = new Set(media.peers().map((p) => p.id));

    await loseConnection();
    // The restart's two sessions, set up to the end.
    await expect.poll(() => media.peers().filter((p) => !old.has(p.id) && connected(p)).length, { timeout: 60_000 }).toBe(2);
    await untilButton(page, 'enabled Stop');
    expect(consoleLines.filter((l) => l.includes('[Reconnect] connection lost'))).toHaveLength(1);
    await untilOnlyNewPeersReceive((p) => !old.has(p.id));
  }, 120_000);
});

describe('a message too large for a data channel', () => {
  /** Every reconnection phase the badge showed, in order. */
  function watchBadge(): void {
    const w = window as unknown as { __badgeTexts: string[] };
    w.__badgeTexts = [];
    const note = () => {
      const text = document.querySelector('[data-reconnect-badge]')?.textContent ?? '';
      if (w.__badgeTexts[w.__badgeTexts.length - 1] !== text) w.__badgeTexts.push(text);
    };
    new MutationObserver(note).observe(document, { subtree: true, childList: true, characterData: true });
  }
  const badgeTexts = (page: Page) => page.evaluate(() => (window as unknown as { __badgeTexts: string[] }).__badgeTexts);
  const finalTranscript = (text: string) => JSON.stringify({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: 0, content: [{ text }] }] });
  const transcripts = (page: Page) => page.locator('[data-caption-index] [data-transcript]').allTextContents();

  it.each(['oai-events', 'subscribed'] as const)('closes the %s channel: the recording counts its connection lost, reconnects, and takes captions again', async (channel) => {
    const page = await openRecordPage();
    await page.evaluate(watchBadge);
    const button = page.locator('[data-record-button]');
    await button.click();
    await untilButton(page, 'enabled Stop');
    await expect.poll(() => media.peers().filter((p) => p.openChannels.has('subscribed')).length).toBe(2);
    const [first, second] = media.peers();
    // The page opens its end of the negotiated channel after the stand-in's: sent until it shows.
    const captionOn = (peer: typeof first, text: string) => async () => {
      peer.send('subscribed', finalTranscript(text));
      return transcripts(page);
    };
    await expect.poll(captionOn(first, 'before the message')).toEqual(['before the message']);

    // 10 MB: more than a data channel carries in one message, so the channel closes at both ends.
    first.send(channel, JSON.stringify({ type: 'response.user_transcript.done', pad: 'x'.repeat(10 * 1024 * 1024) }));
    await expect.poll(() => first.openChannels.has(channel)).toBe(false);

    // Both sessions are released and two new ones open; the badge shows the way back and goes.
    await expect.poll(() => media.peers().filter((p) => p.openChannels.has('subscribed')).length, { timeout: 30_000 })
      .toBeGreaterThanOrEqual(2);
    await expect.poll(() => media.peers().length, { timeout: 30_000 }).toBe(4);
    await expect.poll(() => calls('cleanup').length, { timeout: 30_000 }).toBeGreaterThanOrEqual(2);
    const fresh = media.peers().filter((p) => p !== first && p !== second);
    await expect.poll(() => fresh.every((p) => p.openChannels.has('subscribed')), { timeout: 30_000 }).toBe(true);
    await expect.poll(() => page.locator('[data-reconnect-badge]').count(), { timeout: 30_000 }).toBe(0);
    expect((await badgeTexts(page)).filter((t) => t !== '')).toEqual(expect.arrayContaining([expect.stringContaining('Network connection lost')]));
    expect(consoleLines.some((l) => l.includes(`[Reconnect] ${channel === 'oai-events' ? 'oai-events' : 'subscribed channel'} closed`))).toBe(true);

    // The new sessions' captions come in behind the old one.
    await expect.poll(captionOn(fresh[0], 'after the reconnection')).toEqual(['before the message', 'after the reconnection']);
    await untilButton(page, 'enabled Stop');
  }, 120_000);
});

describe('captions without end', () => {
  const MB = 1024 * 1024;
  /** A final transcript of the longest text a segment may have (20 000 characters). */
  const longCaption = (contentIndex: number) => JSON.stringify({
    type: 'response.user_transcript.done',
    chat_history: [{ contentIndex, content: [{ text: `caption ${contentIndex} `.padEnd(MAX_SEGMENT_TEXT, 'x') }] }],
  });

  it('a flood of 20 KB captions leaves the page\'s memory bounded; the newest is shown, the oldest let go, and Stop still stops', async () => {
    const page = await openRecordPage();
    const button = page.locator('[data-record-button]');
    await button.click();
    await untilButton(page, 'enabled Stop');
    await expect.poll(() => media.peers().filter((p) => p.openChannels.has('oai-events')).length).toBe(2);
    // One session floods; the other stays quiet, so the caption indexes follow the content indexes.
    const flooding = media.peers().find((p) => p.openChannels.has('oai-events'))!;
    const cdp = await context!.newCDPSession(page);
    const heapUsed = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      return (await cdp.send('Runtime.getHeapUsage')).usedSize;
    };
    const shownIndexes = () => page.$$eval('[data-caption-index]', (els) => els.map((el) => Number(el.getAttribute('data-caption-index'))));
    // In steps the data channel's send buffer holds, each sent once the page shows the one before.
    const flood = async (from: number, to: number) => {
      for (let batch = from; batch < to; batch += 100) {
        const end = Math.min(to, batch + 100);
        for (let i = batch; i < end; i++) flooding.send('oai-events', longCaption(i));
        await expect.poll(() => page.locator(`[data-caption-index="${end - 1}"]`).count(), { timeout: 60_000 }).toBe(1);
      }
    };

    // The page first holds as much as the transcript keeps; 1000 captions more are 20 MB of text.
    await flood(0, 200);
    const before = await heapUsed();
    await flood(200, 1200);
    const after = await heapUsed();
    expect(after - before, `the page's heap grew from ${(before / MB).toFixed(1)} MB to ${(after / MB).toFixed(1)} MB`).toBeLessThan(8 * MB);

    const shown = await shownIndexes();
    expect(Math.max(...shown)).toBe(1199);
    expect(Math.min(...shown)).toBeGreaterThan(1000);
    expect(await page.locator('[data-caption-index="1199"] [data-transcript]').textContent()).toBe('caption 1199 '.padEnd(MAX_SEGMENT_TEXT, 'x'));
    expect(consoleLines.filter((l) => l.includes('[Transcript] memory bound reached'))).toHaveLength(1);

    await button.click();
    await untilButton(page, 'enabled Start');
    await expect.poll(() => calls('cleanup').length).toBe(2);
  }, 300_000);

  it('a reopened document that holds the most segments takes a new caption after its own', async () => {
    const entry = (text: string) => ({ role: 'user', text, timestamp: '00 : 01', contentIndex: 0, source: 'mic', sessionId: 'webrtc-1-old' });
    const stored = Array.from({ length: MAX_TRANSCRIPT_SEGMENTS }, (_, i) => i);
    rest.script('/api/log/doc/log', [{ body: { status: 'success', data: [{ log_data: {
      transcription: stored.map((i) => ({ ...entry(`stored ${i}`), contentIndex: i })),
      interpretation: stored.map((i) => ({ ...entry(`저장 ${i}`), contentIndex: i })),
      elapsedTime: 60,
    } }] } }]);
    const page = await openRecordPage({}, '/r?doc_num=7');
    const newest = () => page.$$eval('[data-caption-index]', (els) => els.slice(-2).map((el) => el.querySelector('[data-transcript]')?.textContent));
    await expect.poll(newest).toEqual([`stored ${MAX_TRANSCRIPT_SEGMENTS - 2}`, `stored ${MAX_TRANSCRIPT_SEGMENTS - 1}`]);
    const button = page.locator('[data-record-button]');
    await button.click();
    await untilButton(page, 'enabled Stop');
    await expect.poll(() => media.peers().filter((p) => p.openChannels.has('oai-events')).length).toBe(2);
    const said = { type: 'response.user_transcript.done', chat_history: [{ contentIndex: 0, content: [{ text: 'A caption after fifty thousand' }] }] };
    media.peers().find((p) => p.openChannels.has('oai-events'))!.send('oai-events', JSON.stringify(said));
    await expect.poll(newest, { timeout: 30_000 }).toEqual([`stored ${MAX_TRANSCRIPT_SEGMENTS - 1}`, 'A caption after fifty thousand']);
    expect(consoleLines.filter((l) => l.includes(`[Transcript] ${MAX_TRANSCRIPT_SEGMENTS} segments held: the oldest give way`))).toHaveLength(1);
    await button.click();
    await untilButton(page, 'enabled Start');
  }, 120_000);
});
