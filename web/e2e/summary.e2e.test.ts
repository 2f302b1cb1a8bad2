// The AI summary tab of the browser layout in Chromium against the REST stand-in, which the page
// reaches over a TLS front so that the streamed answer arrives as the stand-in sends it: the
// summary grows piece by piece (a Korean character and an emoji cut between network chunks come
// out whole), the service keeps it, a reload shows it again, and the Copy choice "Summary"
// copies it; a recording made on the page is summarised from its transcript. Runs in a private
// network namespace (npm run test:e2e): the recording's peers meet on its loopback.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { routeRestTo, startMediaServerStandIn, startRestStandIn, summaryBlock, type MediaServerStandIn, type RestStandIn } from './standins';
import { startTlsFront, type TlsFront } from './standins/tls-front';

const FAKE_MEDIA = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  '--allow-loopback-in-peer-connection',
  '--autoplay-policy=no-user-gesture-required',
  '--disable-features=WebRtcHideLocalIpsWithMdns',
];
const USER = { role: 'user', is_approved: true, email: 'u@example.test', name: 'U', picture: [], affiliation: '', can_broadcast: false };
const DOC = { doc_num: 3, doc_name: 'Weekly meeting', timestamp: '2026-01-05T09:00:00.000Z' };
const PIECES = ['- 첫째 요점 🎉', '\n- second point', '\n- third point'];
const ITEMS = ['- 첫째 요점 🎉', '- second point', '- third point'];

let site: RunningServer;
let browser: Browser;
let rest: RestStandIn;
let front: TlsFront;
let media: MediaServerStandIn;
let context: BrowserContext | undefined;

beforeAll(async () => {
  const base = new URL(appConfig.api.orvelBaseUrl);
  if (base.protocol !== 'https:' || base.port !== '') throw new Error(`this suite expects an https REST base on port 443, not ${base.href}`);
  [site, rest, media] = await Promise.all([serveExport('e2e'), startRestStandIn(), startMediaServerStandIn()]);
  front = await startTlsFront(base.hostname, Number(new URL(rest.url).port));
  browser = await launchChromium([front.resolverRule, ...FAKE_MEDIA]);
});
afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), rest?.close(), front?.close(), media?.close()]);
});
afterEach(async () => {
  await context?.close();
  context = undefined;
  rest.reset();
  media.reset();
});

/** Every distinct list of summary boxes the page showed, in order. */
function watchSummaryBoxes(): void {
  const w = window as unknown as { __summaryBoxes: string[][] };
  w.__summaryBoxes = [];
  const note = () => {
    const boxes = [...document.querySelectorAll('[data-summary-item]')].map((el) => el.textContent ?? '');
    const last = w.__summaryBoxes[w.__summaryBoxes.length - 1];
    if (JSON.stringify(last) !== JSON.stringify(boxes)) w.__summaryBoxes.push(boxes);
  };
  new MutationObserver(note).observe(document, { subtree: true, childList: true, characterData: true });
}

async function openDocument(): Promise<Page> {
  rest.script('/api/auth', [{ body: { data: USER } }]);
  rest.account.set({ documents: [DOC] });
  context = await browser.newContext({ locale: 'en-US', ignoreHTTPSErrors: true });
  const far = Math.floor(Date.now() / 1000) + 3600;
  await context.addCookies(
    ['accessToken', 'refreshToken'].map((name) => ({ name, value: `${name}-1`, url: site.url, expires: far, secure: true, sameSite: 'Strict' as const })),
  );
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: site.url });
  await context.addInitScript(watchSummaryBoxes);
  // The media server's calls need no streaming: routed to its stand-in.
  await routeRestTo(context, appConfig.defaultWebRtcBaseUrl, media.url);
  const page = await context.newPage();
  await page.goto(`${site.url}/r?doc_num=${DOC.doc_num}`);
  await page.waitForSelector('[data-browser-session] [role="tab"]');
  return page;
}

const shownBoxes = (page: Page) => page.locator('[data-summary-item]').allTextContents();
const boxHistory = (page: Page) => page.evaluate(() => (window as unknown as { __summaryBoxes: string[][] }).__summaryBoxes);

describe('the AI summary tab', () => {
  it('streams the summary piece by piece, and the Copy choice copies it', async () => {
    const body = PIECES.map(summaryBlock).join('') + summaryBlock('[DONE]');
    const bytes = Buffer.from(body, 'utf8');
    const korean = bytes.indexOf(Buffer.from('첫', 'utf8')) + 1;
    const emoji = bytes.indexOf(Buffer.from('🎉', 'utf8')) + 2;
    const blockEnds = [...body.matchAll(/\n\n/g)].map((m) => Buffer.byteLength(body.slice(0, m.index + 2), 'utf8'));
    rest.summaries.set({ stream: { raw: body, cuts: [korean, emoji, ...blockEnds], delayMs: 400 } });
    const page = await openDocument();
    await page.getByRole('tab', { name: 'AI Summary' }).click();
    await page.getByRole('button', { name: 'Generate Summary' }).click();
    await expect.poll(() => shownBoxes(page)).toEqual(ITEMS);
    await expect.poll(() => page.locator('[data-summary-body][data-summarising]').count()).toBe(0);

    // One box after another, never garbled.
    const history = (await boxHistory(page)).filter((boxes) => boxes.length > 0);
    expect(history).toEqual([ITEMS.slice(0, 1), ITEMS.slice(0, 2), ITEMS]);
    const sent = rest.callsTo('/api/main/summarize').map((r) => ({ body: JSON.parse(r.body) as unknown, auth: r.headers.authorization }));
    expect(sent).toEqual([{ body: { text: '', outputLang: expect.any(String), docNum: 3 }, auth: 'Bearer accessToken-1' }]);

    // The copy choice "Summary" copies the boxes, one per line.
    await page.getByRole('button', { name: 'Copy', exact: true }).click();
    await page.getByRole('radio', { name: 'Summary' }).check();
    await page.getByRole('button', { name: 'Copy to Clipboard' }).click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe(ITEMS.join('\n'));
  }, 60_000);

  it('a kept summary shows again after a reload, with its template chosen', async () => {
    rest.summaries.set({
      templates: [{ id: 'template-1', name: 'Minutes', prompt_template: 'Write minutes', is_default: false, created_at: '' }],
      stream: { pieces: PIECES, delayMs: 100 },
    });
    const page = await openDocument();
    await page.getByRole('tab', { name: 'AI Summary' }).click();
    await page.locator('[data-summary-template-select]').selectOption('template-1');
    await page.getByRole('button', { name: 'Generate Summary' }).click();
    await expect.poll(() => shownBoxes(page)).toEqual(ITEMS);
    await expect.poll(() => rest.summaries.get().results['3']).toEqual([{ template_id: 'template-1', summary_text: PIECES.join('') }]);

    await page.reload();
    await page.getByRole('tab', { name: 'AI Summary' }).click();
    await expect.poll(() => shownBoxes(page)).toEqual(ITEMS);
    expect(await page.locator('[data-summary-template-select]').inputValue()).toBe('template-1');
    expect(rest.callsTo('/api/main/summarize')).toHaveLength(1);
  }, 60_000);

  it('a recording made on the page is summarised from its transcript', async () => {
    const page = await openDocument();
    const button = page.locator('[data-record-button]');
    await page.waitForSelector('[data-record-button]:not([disabled])');
    await button.click();
    await expect.poll(() => button.textContent()).toBe('Stop');
    await expect.poll(() => media.peers().some((p) => p.openChannels.has('oai-events'))).toBe(true);
    const said = (contentIndex: number, text: string) =>
      JSON.stringify({ type: 'response.user_transcript.done', chat_history: [{ contentIndex, content: [{ text }] }] });
    media.sendNow('oai-events', [said(0, 'Budget approved'), said(1, ' Next meeting on Friday ')]);
    await expect.poll(() => page.locator('[data-caption-list] [data-transcript]').allTextContents()).toEqual(['Budget approved', ' Next meeting on Friday ']);
    // The summary waits for the end of the recording.
    await page.getByRole('tab', { name: 'AI Summary' }).click();
    await page.getByText('Please stop the recording to generate an AI summary.').first().waitFor();
    expect(await page.locator('[data-summary-body]').count()).toBe(0);
    await button.click();
    await expect.poll(() => button.textContent()).toBe('Start');

    await page.getByRole('tab', { name: 'AI Summary' }).click();
    await page.getByRole('button', { name: 'Generate Summary' }).click();
    await expect.poll(() => shownBoxes(page)).toEqual(['- [summary] Budget approved', '- [summary] Next meeting on Friday']);
    const sent = rest.callsTo('/api/main/summarize').map((r) => JSON.parse(r.body) as { text: string; docNum: number });
    expect(sent).toMatchObject([{ text: 'Budget approved\nNext meeting on Friday', docNum: 3 }]);
  }, 90_000);
});
