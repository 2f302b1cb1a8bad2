// The overlay's frame in Chromium, in the fake host bridge: the login page's language switcher
// and a language chosen there reaching the overlay without a reload, and the quit confirmation
// taking the whole window's mouse with its buttons drawn as buttons.
import type { Browser, BrowserContext, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { uiTexts } from '../lib/i18n/uiTexts';
import { deferVirtualMicInstall } from './deferred-virtual-mic';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { installFakeBridge, routeRestTo, startRestStandIn, type FakeBridgeOptions, type RestStandIn } from './standins';

let site: RunningServer;
let browser: Browser;
let rest: RestStandIn;
let context: BrowserContext | undefined;

beforeAll(async () => {
  [site, browser, rest] = await Promise.all([serveExport('e2e'), launchChromium(), startRestStandIn()]);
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

const FAR = String(Date.now() + 3600_000);
const TOKENS = { cookie_accessToken: 'acc-1', cookie_accessToken_exp: FAR, cookie_refreshToken: 'ref-1', cookie_refreshToken_exp: FAR };
const USER = { role: 'user', is_approved: true, email: 'u@example.test', name: 'U', picture: [], affiliation: '', can_broadcast: false };

async function open(host: FakeBridgeOptions): Promise<Page> {
  rest.script('/api/auth', [{ body: { data: USER } }, { body: { data: USER } }]);
  context = await browser.newContext({ locale: 'en-US' });
  await installFakeBridge(context, host);
  await context.addInitScript(deferVirtualMicInstall);
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  return context.newPage();
}

type Box = { left: number; right: number; top: number; bottom: number };
const box = (page: Page, selector: string): Promise<Box> =>
  page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });

describe('the login page in the desktop shell', () => {
  it('shows the globe beside the language label, and a language chosen there is the overlay\u2019s at once', async () => {
    const page = await open({});
    await page.goto(`${site.url}/login`);
    const switcher = '[data-language-switcher]';
    await page.waitForSelector(switcher);
    const globe = await box(page, `${switcher} svg`);
    // The label's own text, wherever it sits in the trigger.
    const label = await page.locator(switcher).evaluate((trigger): Box => {
      const walker = document.createTreeWalker(trigger, NodeFilter.SHOW_TEXT, { acceptNode: (n) => (n.textContent === 'EN' ? 1 : 3) });
      const range = document.createRange();
      range.selectNodeContents(walker.nextNode()!);
      const r = range.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    });
    // On one row: the label starts right of the globe and their vertical extents overlap.
    expect(label.left).toBeGreaterThanOrEqual(globe.right);
    expect(label.top).toBeLessThan(globe.bottom);
    expect(label.bottom).toBeGreaterThan(globe.top);
    const trigger = await box(page, switcher);
    expect([trigger.right - trigger.left, trigger.bottom - trigger.top]).toEqual([90, 42]);

    await page.locator(switcher).click();
    await page.getByRole('option', { name: 'KO' }).click();
    await expect.poll(() => page.locator('h1').textContent()).toBe(uiTexts.ko.appWelcome);

    // Signed in by the browser callback: the same document moves on to "/".
    await page.evaluate(() => ((window as unknown as { __sameDocument: boolean }).__sameDocument = true));
    await page.locator('[data-login-button]').click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { __e2eHostCalls: Array<{ command: string }> }).__e2eHostCalls
      .some((c) => c.command === 'begin_external_auth'))).toBe(true);
    await page.evaluate(() =>
      (window as unknown as { __e2eHostEmit: (e: string, p: unknown) => void }).__e2eHostEmit('auth-callback', { access: 'acc-1', refresh: 'ref-1' }),
    );
    await expect.poll(() => page.locator('[data-start-hint]').textContent(), { timeout: 15_000 }).toContain(uiTexts.ko.capStartHintPre.trim());
    expect(new URL(page.url()).pathname).toBe('/');
    expect(await page.evaluate(() => (window as unknown as { __sameDocument?: boolean }).__sameDocument)).toBe(true);
  });
});

describe('the quit confirmation on the overlay', () => {
  it('covers the record button, and its buttons are styled', async () => {
    const page = await open({ protectedStore: TOKENS });
    await page.goto(`${site.url}/`);
    await page.waitForSelector('[data-record-button]:not([disabled])');
    await page.locator('[data-overlay-captions]').getByRole('button', { name: uiTexts.en.mcClose, exact: true }).click();
    const dialog = page.getByRole('dialog', { name: uiTexts.en.mcExitTitle });
    await dialog.waitFor();

    // What a press at the record button's centre would reach: the dialog's backdrop.
    const hit = await page.locator('[data-record-button]').evaluate((button) => {
      const r = button.getBoundingClientRect();
      const el = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return { record: !!el?.closest('[data-record-button]'), backdrop: el?.hasAttribute('data-overlay-dialog-backdrop') ?? false };
    });
    expect(hit).toEqual({ record: false, backdrop: true });

    const look = (button: Locator) =>
      button.evaluate((el) => {
        const s = getComputedStyle(el);
        return { background: s.backgroundColor, border: s.borderTopWidth, height: s.height, radius: s.borderTopLeftRadius };
      });
    // The destructive and outlined buttons of the interface: 36 px high, rounded.
    expect(await look(dialog.getByRole('button', { name: uiTexts.en.mcExit }))).toEqual({
      background: 'rgb(239, 67, 67)', border: '0px', height: '36px', radius: '6px',
    });
    expect(await look(dialog.getByRole('button', { name: uiTexts.en.mcCancel }))).toMatchObject({ border: '1px', height: '36px', radius: '6px' });

    await dialog.getByRole('button', { name: uiTexts.en.mcCancel }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    expect(await page.evaluate(() =>
      (window as unknown as { __e2eHostCalls: Array<{ command: string }> }).__e2eHostCalls.some((c) => c.command === 'plugin:window|close'),
    )).toBe(false);
  });
});
