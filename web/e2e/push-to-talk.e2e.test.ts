// The control bar's talk key and voice switch in headless Chromium, on a real microphone
// session with the media-server stand-in (trickle ICE through the realtime-database stand-in).
// Runs in a private network namespace (npm run test:e2e).
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { startMediaServerStandIn, startRealtimeDbStandIn, type MediaServerStandIn, type RealtimeDbStandIn } from './standins';

let site: RunningServer;
let browser: Browser;
let db: RealtimeDbStandIn;
let media: MediaServerStandIn;

beforeAll(async () => {
  db = await startRealtimeDbStandIn();
  [site, browser, media] = await Promise.all([
    serveExport('e2e'),
    launchChromium(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--allow-loopback-in-peer-connection']),
    startMediaServerStandIn({ db }),
  ]);
});
afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), media?.close(), db?.close()]);
});

async function openFixture(): Promise<Page> {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${site.url}/e2e/push-to-talk`);
  await page.waitForSelector('main[data-ptt-ready="1"]');
  return page;
}

const pttCalls = () => media.callsTo('ptt').map((c) => ({ path: c.path, body: c.json, type: c.headers['content-type'] }));

describe('push-to-talk on a running session', () => {
  let page: Page;
  let backend: string;
  beforeAll(async () => {
    page = await openFixture();
    await page.keyboard.press(']'); // no session yet: nothing leaves the page
    backend = (await page.evaluate((run) => (window as unknown as { __e2ePtt: { start(r: unknown): Promise<string | null> } }).__e2ePtt.start(run),
      { base: media.url, db: { url: db.url, anonKey: 'e2e-anon-key' } }))!;
  });

  it('holding the talk key sends one start and one stop on the backend session; typing it into a field sends nothing', async () => {
    expect(backend).toMatch(/.+/);
    await page.locator('[data-text-field]').focus();
    await page.keyboard.type(']]');
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());

    await page.keyboard.down(']');
    for (let i = 0; i < 20; i++) await page.keyboard.down(']'); // autorepeat
    await page.keyboard.up(']');
    const path = `/api/webrtc/session/${encodeURIComponent(backend)}/ptt`;
    const want = [
      { path, body: { action: 'start' }, type: 'application/json' },
      { path, body: { action: 'stop' }, type: 'application/json' },
    ];
    await expect.poll(pttCalls).toEqual(want);
    expect(await page.locator('[data-text-field]').inputValue()).toBe(']]');

    // Switching to another window while holding the key releases it.
    await page.keyboard.down(']');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    // Press and release leave as two requests at once here: the stand-in may log them either way round.
    const byAction = (calls: Array<{ body: unknown }>) => [...calls].sort((a, b) => JSON.stringify(a.body).localeCompare(JSON.stringify(b.body)));
    await expect.poll(async () => { const calls = await pttCalls(); return [...calls.slice(0, 2), ...byAction(calls.slice(2))]; })
      .toEqual([...want, ...byAction(want)]);
    await page.keyboard.up(']');
    await new Promise((r) => setTimeout(r, 300));
    expect(pttCalls()).toHaveLength(4);
  });

  it('a voice change goes to the running session as a settings call', async () => {
    await page.locator('[data-switch="voice"]').click();
    await expect.poll(() => media.callsTo('settings').map((c) => [c.method, c.path, c.json])).toEqual([
      ['PUT', `/api/webrtc/session/${encodeURIComponent(backend)}/settings`, { enableTTS: false }],
    ]);
  });
});
