// Sharing in real browsers: the browser layout's Share button opens the dialog, whose QR code a
// real decoder (zbarimg) reads back as the link; a second Chromium opens that link on the
// viewer, is refused with a wrong password (and nothing of the session is requested), then sees
// the stored lines with the right one and follows a caption published live. The build's hosted
// database is routed to the realtime-database stand-in: its table reads and its websocket.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { launchChromium, openPage, serveExport, type RunningServer } from './harness';
import { routeRestTo, startRealtimeDbStandIn, startRestStandIn, type RealtimeDbStandIn, type RestStandIn } from './standins';
import { createSharePublisher } from './standins/share-publisher';

const USER = { role: 'user', is_approved: true, email: 'u@example.test', name: 'U', picture: [], affiliation: '', can_broadcast: true };
const folder = mkdtempSync(join(tmpdir(), 'share-e2e-'));

let site: RunningServer;
let owner: Browser;
let viewer: Browser;
let rest: RestStandIn;
let db: RealtimeDbStandIn;

beforeAll(async () => {
  db = await startRealtimeDbStandIn();
  [site, owner, viewer, rest] = await Promise.all([
    serveExport('e2e'), launchChromium(), launchChromium(),
    startRestStandIn(0, [], { onShareCreated: (s) => db.insert('shared_sessions', { share_code: s.shareCode, doc_num: s.docNum }) }),
  ]);
  rest.script('/api/auth', [{ status: 200, body: { data: USER } }], 'GET');
  rest.account.set({ documents: [{ doc_num: 7, doc_name: 'Weekly meeting', timestamp: '2026-01-05T09:00:00.000Z' }] });
});
afterAll(async () => {
  await Promise.all([owner?.close(), viewer?.close()]);
  await Promise.all([site?.close(), rest?.close(), db?.close()]);
  rmSync(folder, { recursive: true, force: true });
});

/** The build's REST service and hosted database, answered by the stand-ins. */
async function routeServices(context: BrowserContext): Promise<void> {
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  await routeRestTo(context, appConfig.supabase.url, db.url);
  // The realtime websocket goes to the stand-in: the page's WebSocket takes the stand-in's
  // address for the hosted one.
  await context.addInitScript(([hosted, standIn]: [string, string]) => {
    const Native = window.WebSocket;
    window.WebSocket = new Proxy(Native, {
      construct(target, [url, protocols]: [string | URL, string | string[] | undefined]) {
        const u = new URL(String(url));
        const address = u.host === hosted ? `${standIn}${u.pathname}${u.search}` : String(url);
        return new target(address, protocols);
      },
    });
  }, [new URL(appConfig.supabase.url).host, `ws://127.0.0.1:${new URL(db.url).port}`] as [string, string]);
}

const published = () => createSharePublisher(db);
const channelJoins = () => db.log().filter((e) => e.kind === 'join' && e.topic.startsWith('realtime:share:'));
const tableReads = () => db.log().filter((e) => e.kind === 'select');

describe('sharing a recording', () => {
  it('hands out the link by dialog and QR code; the viewer opens it only with the password and follows live', async () => {
    // The owner: the browser layout of document 7, signed in.
    const { context, page, console: ownerConsole } = await openPage(owner, { storage: { 'vemora-landing-language': 'en' } });
    await routeServices(context);
    const far = Math.floor(Date.now() / 1000) + 3600;
    await context.addCookies(['accessToken', 'refreshToken'].map((name) => ({
      name, value: `${name}-1`, url: site.url, expires: far, secure: true, sameSite: 'Strict' as const,
    })));
    await page.goto(`${site.url}/r?doc_num=7`);
    const share = page.locator('[data-browser-header] button[data-share]');
    await share.click();
    const link = await page.locator('[data-share-link]').inputValue();
    expect(link).toMatch(new RegExp(`^${site.url.replace(/\./g, '\\.')}/share\\?code=[A-Z0-9]{8}$`));
    const { shareCode, password } = rest.shares.all()[0];
    expect(link).toBe(`${site.url}/share?code=${shareCode}`);
    expect(await page.locator('[data-share-dialog-password]').textContent()).toBe(password);
    expect(rest.callsTo('/api/share/get-or-create').map((r) => [JSON.parse(r.body), r.headers.authorization])).toEqual([[{ docNum: 7 }, 'Bearer accessToken-1']]);

    // The QR code as drawn on the screen, read by a real decoder.
    const qr = page.locator('[data-share-qr]');
    await qr.waitFor();
    const shot = join(folder, 'qr.png');
    writeFileSync(shot, await qr.screenshot());
    const decoded = execFileSync('zbarimg', ['--quiet', '--raw', shot], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    expect(decoded.trim()).toBe(link);
    // Its dark modules are the share blue on white, 200 pixels wide.
    const colours = await qr.evaluate((img: HTMLImageElement) => {
      const canvas = document.createElement('canvas');
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const g = canvas.getContext('2d')!;
      g.drawImage(img, 0, 0);
      const seen = new Set<string>();
      const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 0; i < data.length; i += 4) seen.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
      return { width: img.naturalWidth, colours: [...seen].sort() };
    });
    expect(colours).toEqual({ width: 200, colours: ['255,255,255', '33,102,164'] });
    // Only the share's link was drawn: none before there was one.
    expect(ownerConsole.filter((m) => m.includes('Error generating QR code'))).toEqual([]);

    // The recording's first captions, stored before the viewer comes (and broadcast to nobody).
    const publisher = published();
    const chat = (items: Array<[number, string]>) => JSON.stringify({
      type: 'response.user_transcript.done', chat_history: items.map(([contentIndex, text]) => ({ contentIndex, content: [{ text }] })),
    });
    const done = (index: number, text: string, target: string) =>
      JSON.stringify({ type: 'response.audio_transcript.done', content_index: index, transcript: text, translation_target: target });
    publisher.sent('7', true, chat([[0, 'Good morning']]));
    publisher.sent('7', true, done(0, '좋은 아침입니다', 'ko'));
    publisher.sent('7', true, chat([[0, 'Good morning'], [1, 'Welcome all']]));
    publisher.sent('7', true, done(1, '모두 환영합니다', 'ko'));
    const restCallsBefore = rest.requests().length;

    // The viewer, in a browser of its own.
    const other = await openPage(viewer, { locale: 'ko-KR', storage: { 'vemora-landing-language': 'en' } });
    await routeServices(other.context);
    const view = other.page;
    await view.goto(link);
    const field = view.getByPlaceholder('0000');
    await field.waitFor();
    const wrong = String((Number(password) + 1) % 10000).padStart(4, '0');
    for (let attempt = 0; attempt < 2; attempt++) {
      await field.fill(wrong);
      await view.getByRole('button', { name: 'View session' }).click();
      await expect.poll(() => view.locator('[data-share-password-error]').getAttribute('data-share-password-error')).toBe('pwmIncorrect');
      expect(await field.inputValue()).toBe('');
    }
    // The recording page goes on saving its document meanwhile: only what the viewer sent counts.
    const afterWrong = rest.requests().slice(restCallsBefore)
      .filter((r) => !r.preflight && r.headers.authorization !== 'Bearer accessToken-1').map((r) => `${r.method} ${r.path}`);
    expect(afterWrong).toEqual(['POST /api/share/verify', 'POST /api/share/verify']);
    expect(await view.locator('body').textContent()).not.toContain('Weekly meeting');
    expect(tableReads()).toEqual([]);
    expect(channelJoins()).toEqual([]);

    await field.fill(password);
    await view.getByRole('button', { name: 'View session' }).click();
    await expect.poll(() => view.locator('[data-share-doc-name]').textContent()).toBe('Weekly meeting');
    const lines = () => view.locator('[data-share-line]').evaluateAll((els) => els.map((el) => [
      el.querySelector('[data-share-original]')?.textContent, el.querySelector('[data-share-translation]')?.textContent ?? null,
    ]));
    expect(await lines()).toEqual([['Good morning', '좋은 아침입니다'], ['Welcome all', '모두 환영합니다']]);
    await expect.poll(() => view.locator('[data-share-connection]').getAttribute('data-share-connection')).toBe('connected');
    expect(tableReads().map((e) => e.kind === 'select' && e.table)).toEqual(['shared_sessions', 'realtime_translations']);
    expect(channelJoins().map((e) => e.kind === 'join' && e.topic)).toEqual([`realtime:share:${shareCode}`]);
    await expect.poll(() => Object.values(db.presence(`share:${shareCode}`))).toEqual([expect.objectContaining({ online: true })]);
    expect(Object.keys(db.presence(`share:${shareCode}`))[0]).toMatch(/^viewer-\d+$/);

    // A caption published now reaches the viewer and types itself in.
    await view.evaluate(() => {
      const w = window as unknown as { __typed: string[] };
      w.__typed = [];
      new MutationObserver(() => {
        const t = document.querySelector('[data-share-line="2"] [data-share-translation]')?.textContent;
        if (t && w.__typed.at(-1) !== t) w.__typed.push(t);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    publisher.sent('7', true, chat([[0, 'Good morning'], [1, 'Welcome all'], [2, 'Let us begin']]));
    publisher.sent('7', true, done(2, '시작합시다', 'ko'));
    await expect.poll(() => lines()).toEqual([['Good morning', '좋은 아침입니다'], ['Welcome all', '모두 환영합니다'], ['Let us begin', '시작합시다']]);
    const typed = await view.evaluate(() => (window as unknown as { __typed: string[] }).__typed);
    expect(typed[0].length).toBeLessThan('시작합시다'.length);
    expect(typed.at(-1)).toBe('시작합시다');
    // The viewer wrote nothing but its presence.
    expect(db.log().filter((e) => e.kind === 'insert' || (e.kind === 'broadcast' && e.from === 'client'))).toEqual([]);
    await Promise.all([context.close(), other.context.close()]);
  });
});
