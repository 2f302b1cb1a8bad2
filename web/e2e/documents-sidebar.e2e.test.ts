// The browser layout's documents sidebar in Chromium against the REST stand-in: the account's
// flows newest first, the credit card, a flow reopened from its link, a renamed title reloading
// the list, deletion with its confirmation (of the open flow, back to "/"), a refused deletion
// that keeps the list, the administration link by role, and the narrow window's sheet; a flow
// whose stored log is late or fails says so and takes no Start until it is in.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { uiTexts } from '../lib/i18n/ui-texts';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { expectDialogHoldsFocus } from './keyboard-focus';
import { loneSeparators } from './layout-measures';
import { routeRestTo, startRestStandIn, type RestStandIn } from './standins';
import { STANDIN_ADMIN_EMAIL } from './standins/rest-password';

const USER = { role: 'user', is_approved: true, email: 'u@example.test', name: 'Kim Tester', picture: [], affiliation: '', can_broadcast: false };
const DOCS = [
  { doc_num: 1, doc_name: 'Oldest talk', timestamp: '2026-01-05T09:00:00.000Z' },
  { doc_num: 3, doc_name: 'Newest talk', timestamp: '2026-03-07T09:00:00.000Z' },
  { doc_num: 2, doc_name: 'Middle talk', timestamp: '2026-02-06T09:00:00.000Z' },
];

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

async function open(path: string, options: { width?: number; role?: string; sharing?: boolean; beforeLoad?: (page: Page) => Promise<unknown> } = {}): Promise<Page> {
  rest.script('/api/auth', [{ body: { data: { ...USER, role: options.role ?? 'user', can_broadcast: options.sharing ?? false } } }]);
  rest.account.set({ documents: DOCS, minLeft: 1500, totalCredits: 3000 });
  rest.logs.setLog('2', {
    transcription: [{ role: 'user', text: 'Middle words', timestamp: '00 : 01', contentIndex: 0, source: 'mic' }],
    interpretation: [{ role: 'user', text: '가운데 말', timestamp: '00 : 01', contentIndex: 0, source: 'mic' }],
    elapsedTime: 3,
  });
  context = await browser.newContext({ locale: 'en-US', timezoneId: 'UTC', viewport: { width: options.width ?? 1440, height: 900 } });
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  const far = Math.floor(Date.now() / 1000) + 3600;
  await context.addCookies(['accessToken', 'refreshToken'].map((name) => ({ name, value: `${name}-1`, url: site.url, expires: far })));
  const page = await context.newPage();
  await options.beforeLoad?.(page);
  await page.goto(site.url + path);
  await page.waitForSelector('[data-browser-session]');
  return page;
}

const flows = (page: Page) => page.locator('[data-flow-entry]').evaluateAll((rows) => rows.map((r) => r.textContent));
const names = () => rest.account.get().documents.map((d) => d.doc_name).sort();
const TEXTS = { newest: 'Mar 7, 2026Newest talk', middle: 'Feb 6, 2026Middle talk', oldest: 'Jan 5, 2026Oldest talk' };

describe('the documents sidebar', () => {
  it('lists the flows newest first, reopens one, follows a rename and deletes after asking', async () => {
    const page = await open('/r?doc_num=3');
    await expect.poll(() => flows(page)).toEqual([TEXTS.newest, TEXTS.middle, TEXTS.oldest]);
    expect(await page.locator('[data-credit-line]').textContent()).toBe('1,500 min left / 3,000 min');
    expect(await page.locator('[data-sidebar-section] summary').allTextContents()).toEqual(['Reference materials', 'Flow History']);
    expect(await page.locator('[data-admin-link]').count()).toBe(0);

    await page.locator('[data-flow-entry="2"] a').click();
    await page.waitForURL(/\/r\?doc_num=2$/);
    await expect.poll(() => page.locator('[data-caption-index]').allTextContents()).toEqual([expect.stringContaining('Middle words')]);

    // The page header's title saves, and the sidebar reloads on the announcement.
    await page.locator('[data-browser-header] input').first().fill('Renamed talk');
    await expect.poll(() => flows(page)).toEqual([TEXTS.newest, 'Feb 6, 2026Renamed talk', TEXTS.oldest]);
    expect(names()).toEqual(['Newest talk', 'Oldest talk', 'Renamed talk']);

    await page.locator('[data-flow-entry="3"]').hover();
    await page.locator('[data-flow-entry="3"] [data-flow-delete]').click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.textContent()).toContain('Delete Flow');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(names()).toHaveLength(3);

    await page.locator('[data-flow-entry="3"] [data-flow-delete]').focus();
    await page.locator('[data-flow-entry="3"] [data-flow-delete]').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => flows(page)).toEqual(['Feb 6, 2026Renamed talk', TEXTS.oldest]);
    expect(new URL(page.url()).search).toBe('?doc_num=2');

    await page.locator('[data-flow-entry="2"] [data-flow-delete]').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
    await page.waitForURL((url) => url.pathname === '/' && url.search === '');
    await expect.poll(() => flows(page)).toEqual([TEXTS.oldest]);
    expect(names()).toEqual(['Oldest talk']);
    expect(await page.locator('[data-start-new-flow]').isDisabled()).toBe(true);
  }, 90_000);

  it('gives the materials block the same side room as the section titles and the flows', async () => {
    const page = await open('/r?doc_num=3');
    await page.locator('[data-materials-sidebar]').waitFor();
    const room = await page.evaluate(() => {
      const sidebar = document.querySelector('[data-documents-sidebar]')!.getBoundingClientRect();
      // where a section title's content starts, its disclosure marker included
      const title = document.querySelector('[data-sidebar-section="materials"] summary')!;
      const titleStart = title.getBoundingClientRect().left + parseFloat(getComputedStyle(title).paddingLeft);
      const heading = document.querySelector('[data-materials-heading]')!.getBoundingClientRect();
      const settings = document.querySelector('[data-materials-sidebar] header button')!.getBoundingClientRect();
      return {
        headingLinesUp: Math.abs(heading.left - titleStart) <= 1,
        roomRight: sidebar.right - settings.right >= 8,
      };
    });
    expect(room).toEqual({ headingLinesUp: true, roomRight: true });
  });

  it('a refused deletion keeps the list and says so; an admin sees the dashboard link', async () => {
    const page = await open('/r?doc_num=1', { role: 'admin' });
    await expect.poll(() => flows(page)).toHaveLength(3);
    expect(await page.locator('[data-admin-link]').getAttribute('href')).toBe('/admin');
    rest.script('/api/log/doc', [{ status: 500, body: { message: 'down' } }], 'DELETE');
    await page.locator('[data-flow-entry="2"] [data-flow-delete]').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => page.getByText('The document could not be deleted.', { exact: false }).count()).toBeGreaterThan(0);
    expect(await flows(page)).toEqual([TEXTS.newest, TEXTS.middle, TEXTS.oldest]);
    expect(names()).toHaveLength(3);

    // "Start new flow" leaves the open flow for "/".
    await page.locator('[data-start-new-flow]').click();
    await page.waitForURL((url) => url.pathname === '/');
  }, 60_000);

  it('in a window 1000 pixels wide it is a sheet, closed until the toggle or Ctrl+B', async () => {
    const page = await open('/r?doc_num=1', { width: 1000 });
    expect(await page.locator('[data-documents-sidebar]').count()).toBe(0);
    await page.keyboard.press('Control+b');
    await expect.poll(() => page.locator('[data-sidebar-sheet] [data-documents-sidebar]').count()).toBe(1);
    await expect.poll(() => flows(page)).toHaveLength(3);
    await page.keyboard.press('Control+b');
    await expect.poll(() => page.locator('[data-documents-sidebar]').count()).toBe(0);
    await page.locator('[data-browser-header] [data-sidebar-toggle]').click();
    await expect.poll(() => page.locator('[data-sidebar-sheet]').count()).toBe(1);
  }, 60_000);

  it('as a sheet it takes the focus and holds Tab, closes on Escape with the focus back on its toggle, and closes on a pick', async () => {
    const page = await open('/r?doc_num=1', { width: 1000 });
    const toggle = '[data-browser-header] [data-sidebar-toggle]';
    const sheet = '[data-sidebar-sheet]';
    await expectDialogHoldsFocus(page, toggle, sheet, () => expect.poll(() => flows(page)).toHaveLength(3));

    await page.keyboard.press('Enter');
    await page.locator(`${sheet} [data-flow-entry="2"] a`).click();
    await page.waitForURL(/\/r\?doc_num=2$/);
    await expect.poll(() => page.locator(sheet).count()).toBe(0);
  }, 60_000);

  it.each([
    ['the settings dialog', '[data-user-card]', '[data-settings-dialog]'],
    ['the delete question', '[data-flow-entry="2"] [data-flow-delete]', '[role="dialog"][aria-label="Delete Flow"]'],
  ])('%s takes the focus, holds Tab and Shift+Tab inside, and gives it back on Escape', async (_, opener, dialog) => {
    const page = await open('/r?doc_num=1');
    await expect.poll(() => flows(page)).toHaveLength(3);
    await expectDialogHoldsFocus(page, opener, dialog);
  }, 60_000);

  it('the user card opens the settings dialog, whose plan card names the administrator; the card closes it again', async () => {
    const page = await open('/r?doc_num=1');
    const dialog = page.locator('[data-settings-dialog]');
    await page.locator('[data-user-card]').click();
    await dialog.waitFor();
    await dialog.locator('[data-settings-tab="plan"]').click();
    // The stand-in's administrator, as the service answers it: {data: {adminEmail}}.
    const admin = dialog.locator('[data-plan-card="non-subscriber"] a[href^="mailto:"]');
    await expect.poll(() => admin.getAttribute('href')).toBe(`mailto:${STANDIN_ADMIN_EMAIL}`);
    expect(await dialog.locator('[data-plan-card]').textContent()).not.toContain(uiTexts.en.setCreditNoticeAdmin);

    // The card toggles: a click that reaches it while the dialog is open closes the dialog.
    await page.locator('[data-user-card]').dispatchEvent('click');
    await expect.poll(() => dialog.count()).toBe(0);
    await page.locator('[data-user-card]').click();
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);
  }, 60_000);
});

describe('the page header and the bar of an open flow', () => {
  /** What the header does not show whole: a title field too narrow to read, a start time cut or under another control, a page wider than the window. */
  const headerProblems = (page: Page) => page.evaluate(() => {
    const header = document.querySelector('[data-browser-header]')!;
    const bad: string[] = [];
    const title = header.querySelector('input')!.getBoundingClientRect();
    // room for some twenty characters of the title
    if (title.width < 150) bad.push(`the title field is ${Math.round(title.width)} px wide`);
    const time = header.querySelector<HTMLElement>('[data-start-time]')!;
    if (time.scrollWidth > time.clientWidth) bad.push('the start time is cut');
    const range = document.createRange();
    range.selectNodeContents(time);
    for (const line of range.getClientRects()) {
      for (const control of header.querySelectorAll<HTMLElement>('button, [role="combobox"]')) {
        const c = control.getBoundingClientRect();
        if (line.left < c.right && c.left < line.right && line.top < c.bottom && c.top < line.bottom) {
          bad.push(`the start time runs under ${control.getAttribute('aria-label') || control.textContent}`);
        }
      }
    }
    const page = document.documentElement;
    if (page.scrollWidth > page.clientWidth) bad.push(`the page scrolls sideways by ${page.scrollWidth - page.clientWidth} px`);
    return bad;
  });

  it.each(['en', 'ko', 'ja', 'zh', 'vi'].flatMap((language) => [400, 1440].map((width) => [language, width] as const)))(
    'in %s at %i px shows the title, its start time and the bar whole, no separator ending a row', async (language, width) => {
      const page = await open('/r?doc_num=2', {
        width, sharing: true,
        beforeLoad: (p) => p.addInitScript((l) => localStorage.setItem('vemora-landing-language', l), language),
      });
      await page.locator('[data-browser-header] [data-share]').waitFor();
      await expect.poll(() => page.locator('[data-start-time]').textContent()).toBe('2026/02/06 09:00');
      await expect.poll(async () => ({ header: await headerProblems(page), separators: await loneSeparators(page) }))
        .toEqual({ header: [], separators: [] });
    }, 60_000);
});

describe('a flow whose stored log is late or fails', () => {
  const notice = (page: Page) => page.locator('[data-document-load]').evaluateAll((n) => n.map((e) => [e.getAttribute('data-document-load'), e.querySelector('p')?.textContent ?? e.textContent]));
  const recordDisabled = (page: Page) => page.locator('[data-record-button]').isDisabled();
  const captions = (page: Page) => page.locator('[data-caption-index]').allTextContents();

  it('while the log is on its way it says it is loading and takes no Start', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const page = await open('/r?doc_num=2', {
      beforeLoad: (p) => p.route((url) => url.pathname === '/api/log/doc/log', async (route) => {
        await held;
        await route.fallback();
      }),
    });
    await expect.poll(() => notice(page)).toEqual([['loading', 'Loading this document…']]);
    expect(await page.locator('[data-start-hint]').count()).toBe(0);
    expect(await recordDisabled(page)).toBe(true);
    release();
    await expect.poll(() => captions(page)).toEqual([expect.stringContaining('Middle words')]);
    expect(await notice(page)).toEqual([]);
    await expect.poll(() => recordDisabled(page)).toBe(false);
  }, 60_000);

  it('a log that fails says so, takes no Start, and loads on the retry', async () => {
    let failing = true;
    const page = await open('/r?doc_num=2', {
      beforeLoad: (p) => p.route((url) => url.pathname.startsWith('/api/log/doc/'), async (route) => {
        if (failing) await route.fulfill({ status: 503, contentType: 'application/json', body: '{"message":"down"}' });
        else await route.fallback();
      }),
    });
    await expect.poll(() => notice(page)).toEqual([
      ['failed', 'This document could not be loaded. Recording into it stays off until it loads, so that nothing stored is overwritten.'],
    ]);
    expect(await page.locator('[data-start-hint]').count()).toBe(0);
    expect(await recordDisabled(page)).toBe(true);

    failing = false;
    await page.locator('[data-document-load-retry]').click();
    await expect.poll(() => captions(page)).toEqual([expect.stringContaining('Middle words')]);
    expect(await notice(page)).toEqual([]);
    await expect.poll(() => recordDisabled(page)).toBe(false);
  }, 60_000);
});
