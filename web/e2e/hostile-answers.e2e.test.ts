// The browser layout in Chromium against REST answers a broken or hostile service might give:
// lists of 100 000 documents, stored segments or templates (the page draws a bounded page of
// them, offers the next on request, and still takes a click), and HTML pages or answers of
// another shape in place of the document log, the document list or a summary (the page says
// that it could not load them, and loads them on the retry).
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { INITIAL_WINDOW, WINDOW_GROWTH } from '../components/caption-view/caption-layout';
import { appConfig } from '../lib/config/app-config';
import { DOCUMENT_PAGE } from '../lib/document-history/document-list';
import { MAX_SUMMARY_LIST } from '../lib/summary/summary-list';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { routeRestTo, startRestStandIn, type RestReply, type RestStandIn } from './standins';
import type { DocumentLog } from './standins/document-logs';

const USER = { role: 'user', is_approved: true, email: 'u@example.test', name: 'Kim Tester', picture: [], affiliation: '', can_broadcast: false };
const MANY = 100_000;
const HTML = '<!doctype html><html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>';
const STORED: DocumentLog = {
  transcription: [{ role: 'user', text: 'Stored words', timestamp: '00 : 01', contentIndex: 0, source: 'mic' }],
  interpretation: [{ role: 'user', text: '저장된 말', timestamp: '00 : 01', contentIndex: 0, source: 'mic' }],
  elapsedTime: 3,
};
const FAILED_TEXT = 'This document could not be loaded. Recording into it stays off until it loads, so that nothing stored is overwritten.';

let site: RunningServer;
let browser: Browser;
let rest: RestStandIn;
let context: BrowserContext | undefined;

beforeAll(async () => {
  [site, browser, rest] = await Promise.all([serveExport('shipped'), launchChromium(), startRestStandIn()]);
});
afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), rest?.close()]);
});
beforeEach(() => rest.reset());
afterEach(async () => {
  await context?.close();
  context = undefined;
});

/** Document n, created n minutes before the first: the service lists them newest first, by number. */
const doc = (n: number) => ({ doc_num: n, doc_name: `Talk ${n}`, timestamp: new Date(Date.UTC(2026, 1, 6) - n * 60_000).toISOString() });

async function open(path: string, stored: { documents?: ReturnType<typeof doc>[]; log?: DocumentLog } = {}): Promise<Page> {
  rest.script('/api/auth', [{ body: { data: USER } }]);
  rest.account.set({ documents: stored.documents ?? [doc(2)] });
  rest.logs.setLog('2', stored.log ?? STORED);
  context = await browser.newContext({ locale: 'en-US', timezoneId: 'UTC', viewport: { width: 1440, height: 900 } });
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  const far = Math.floor(Date.now() / 1000) + 3600;
  await context.addCookies(['accessToken', 'refreshToken'].map((name) => ({ name, value: `${name}-1`, url: site.url, expires: far })));
  const page = await context.newPage();
  await page.goto(site.url + path);
  await page.waitForSelector('[data-browser-session]', { timeout: 60_000 });
  return page;
}

const count = (page: Page, selector: string) => page.locator(selector).count();
const captions = (page: Page) => page.locator('[data-caption-index] [data-transcript]').allTextContents();
const notice = (page: Page) => page.locator('[data-document-load="failed"] p').allTextContents();
const recordDisabled = (page: Page) => page.locator('[data-record-button]').isDisabled();

describe('answers of 100 000 entries', () => {
  it('documents: the sidebar shows a page of them and the next on request, the open one far down the list has its title, and a flow opens on a click', async () => {
    const far = MANY - 1;
    rest.logs.setLog(String(far), STORED);
    const page = await open(`/r?doc_num=${far}`, { documents: Array.from({ length: MANY }, (_, i) => doc(i + 1)) });
    await expect.poll(() => count(page, '[data-flow-entry]')).toBe(DOCUMENT_PAGE);
    expect(await page.locator('[data-flow-entry] [data-flow-title]').first().textContent()).toBe('Talk 1');
    // The open document lies past what one answer gives the views, and still has its title.
    await expect.poll(() => page.locator('[data-browser-header] input').first().inputValue()).toBe(`Talk ${far}`);
    await expect.poll(() => captions(page)).toEqual(['Stored words']);

    await page.locator('[data-flow-history-more]').click();
    await expect.poll(() => count(page, '[data-flow-entry]')).toBe(2 * DOCUMENT_PAGE);
    await page.locator(`[data-flow-entry="${DOCUMENT_PAGE + 5}"] a`).click();
    await page.waitForURL(new RegExp(`doc_num=${DOCUMENT_PAGE + 5}$`));
    await expect.poll(() => page.locator('[data-browser-header] input').first().inputValue()).toBe(`Talk ${DOCUMENT_PAGE + 5}`);
  }, 180_000);

  it('stored segments: the newest page of captions, earlier pages on request, and the tabs still switch', async () => {
    const entries = (text: (i: number) => string) => Array.from({ length: MANY }, (_, i) => ({ role: 'user' as const, text: text(i), timestamp: '00 : 01', contentIndex: i, source: 'mic' as const }));
    const page = await open('/r?doc_num=2', { log: { transcription: entries((i) => `said ${i}`), interpretation: entries((i) => `말 ${i}`), elapsedTime: 3 } });
    await expect.poll(() => count(page, '[data-caption-index]'), { timeout: 60_000 }).toBe(INITIAL_WINDOW);
    expect((await captions(page)).at(-1)).toBe(`said ${MANY - 1}`);
    expect(await recordDisabled(page)).toBe(false);

    await page.locator('[data-captions-earlier]').click();
    await expect.poll(() => count(page, '[data-caption-index]')).toBe(INITIAL_WINDOW + WINDOW_GROWTH);
    expect((await captions(page))[0]).toBe(`said ${MANY - INITIAL_WINDOW - WINDOW_GROWTH}`);
    await page.getByRole('tab', { name: 'AI Summary' }).click();
    await page.locator('[data-summary-generate]').waitFor();
    // Shown again, the list starts from the newest captions.
    await page.getByRole('tab', { name: 'Real-time' }).click();
    await expect.poll(() => count(page, '[data-caption-index]')).toBe(INITIAL_WINDOW);
  }, 180_000);

  it('templates: the select offers its bound of them, and one is chosen', async () => {
    rest.summaries.set({
      templates: Array.from({ length: MANY }, (_, i) => ({ id: `t-${i}`, name: `Template ${i}`, prompt_template: 'Summarise.', is_default: false, created_at: '' })),
    });
    const page = await open('/r?doc_num=2');
    await page.getByRole('tab', { name: 'AI Summary' }).click();
    const select = page.locator('[data-summary-template-select]');
    await expect.poll(() => select.locator('option').count()).toBe(MAX_SUMMARY_LIST + 1);
    await select.selectOption('t-7');
    expect(await select.inputValue()).toBe('t-7');
  }, 180_000);
});

describe('answers of another shape', () => {
  it.each<[string, RestReply]>([
    ['an HTML page', { raw: HTML }],
    ['a stored log whose data is no list', { body: { status: 'success', data: { log_data: STORED } } }],
    ['a stored log whose transcript is a text', { body: { status: 'success', data: [{ log_data: { ...STORED, transcription: 'Stored words' } }] } }],
  ])('the document log answered by %s: the page says the document could not be loaded, keeps Start off, and loads it on the retry', async (_name, reply) => {
    rest.script('/api/log/doc/log', [reply]);
    const page = await open('/r?doc_num=2');
    await expect.poll(() => notice(page)).toEqual([FAILED_TEXT]);
    expect(await recordDisabled(page)).toBe(true);

    rest.script('/api/log/doc/log', [{ body: { status: 'success', data: [{ log_data: STORED }] } }]);
    await page.locator('[data-document-load-retry]').click();
    await expect.poll(() => captions(page)).toEqual(['Stored words']);
    expect(await notice(page)).toEqual([]);
    await expect.poll(() => recordDisabled(page)).toBe(false);
  }, 90_000);

  it.each<[string, RestReply]>([
    ['an HTML page', { raw: HTML }],
    ['data that is no list', { body: { data: doc(2) } }],
  ])('the document list answered by %s: the sidebar and the document say so over the stored captions, and both load on the retries', async (_name, reply) => {
    rest.script('/api/log/doc', [reply], 'GET');
    const page = await open('/r?doc_num=2');
    await expect.poll(() => page.locator('[data-flow-history-failed] p').allTextContents()).toEqual(['The list of your flows could not be loaded.']);
    await expect.poll(() => notice(page)).toEqual([FAILED_TEXT]);
    expect(await captions(page)).toEqual(['Stored words']);
    expect(await recordDisabled(page)).toBe(true);

    rest.script('/api/log/doc', [{ body: { data: [doc(2)] } }], 'GET');
    await page.locator('[data-flow-history-retry]').click();
    await expect.poll(() => count(page, '[data-flow-entry]')).toBe(1);
    expect(await count(page, '[data-flow-history-failed]')).toBe(0);
    await page.locator('[data-document-load-retry]').click();
    await expect.poll(() => notice(page)).toEqual([]);
    await expect.poll(() => page.locator('[data-browser-header] input').first().inputValue()).toBe('Talk 2');
    await expect.poll(() => recordDisabled(page)).toBe(false);
  }, 90_000);

  it.each<[string, RestReply]>([
    ['an HTML page', { raw: HTML }],
    ['data that is no list', { body: { data: { template_id: null, summary_text: '- kept' } } }],
  ])('the saved summaries answered by %s: the summary tab says so and shows the summary on the retry', async (_name, reply) => {
    rest.script('/api/summary-results', [reply]);
    const page = await open('/r?doc_num=2');
    await page.getByRole('tab', { name: 'AI Summary' }).click();
    await expect.poll(() => page.locator('[data-summary-failure="saved"] p').allTextContents()).toEqual(['The saved summary could not be loaded.']);
    rest.script('/api/summary-results', [{ body: { data: [{ template_id: null, summary_text: '- kept' }] } }]);
    await page.locator('[data-summary-saved-retry]').click();
    await expect.poll(() => page.locator('[data-summary-item]').allTextContents()).toEqual(['- kept']);
    expect(await count(page, '[data-summary-failure]')).toBe(0);
  }, 90_000);

  it('a summary answered by an HTML page: the tab says it could not be generated, and the next Generate makes it', async () => {
    rest.script('/api/main/summarize', [{ raw: HTML }]);
    const page = await open('/r?doc_num=2');
    await page.getByRole('tab', { name: 'AI Summary' }).click();
    await page.locator('[data-summary-generate]').click();
    await expect.poll(() => page.locator('[data-summary-failure="generate"] p').allTextContents())
      .toEqual(['The summary could not be generated. Please try again.']);

    // Unscripted, the stand-in streams a summary of the transcript.
    rest.reset();
    rest.script('/api/auth', [{ body: { data: USER } }]);
    await page.locator('[data-summary-generate]').click();
    await expect.poll(() => page.locator('[data-summary-item]').count()).toBeGreaterThan(0);
    expect(await count(page, '[data-summary-failure]')).toBe(0);
  }, 90_000);
});
