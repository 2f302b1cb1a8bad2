// The overlay's history pop-over and settings panel in Chromium, in the fake host bridge against
// the REST stand-in: a history of five thousand documents draws only the rows in sight and still
// reaches and opens its last ones; the Support category reads clearly in the light and the dark
// theme (contrast of the drawn colours).
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { uiTexts } from '../lib/i18n/uiTexts';
import { deferVirtualMicInstall } from './deferred-virtual-mic';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { installFakeBridge, routeRestTo, startRestStandIn, type RestStandIn } from './standins';

const en = uiTexts.en;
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

async function openOverlay(path: string, storage: Record<string, string> = {}): Promise<Page> {
  rest.script('/api/auth', [{ body: { data: USER } }]);
  context = await browser.newContext({ locale: 'en-US', timezoneId: 'UTC' });
  await installFakeBridge(context, { protectedStore: TOKENS });
  await context.addInitScript(deferVirtualMicInstall);
  // Past the first start: the interpreter setup does not cover the page.
  await context.addInitScript((entries: Record<string, string>) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, { lc_speaker_setup_done: '1', ...storage });
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  const page = await context.newPage();
  await page.goto(site.url + path);
  await page.waitForSelector('[data-control-bar]');
  return page;
}

describe('the history pop-over', () => {
  // Newest first, as the service lists them; document n is titled "Talk n".
  const COUNT = 5000;
  const DOCS = Array.from({ length: COUNT }, (_, i) => {
    const n = COUNT - i;
    return { doc_num: n, doc_name: `Talk ${n}`, timestamp: new Date(Date.UTC(2026, 0, 1) + n * 60_000).toISOString() };
  });
  const rowNumbers = (page: Page) => page.locator('[data-doc-history] [data-doc-row]').evaluateAll((rows) => rows.map((r) => Number(r.getAttribute('data-doc-row'))));
  const scrollRows = (page: Page, to: number | 'end') => page.locator('[data-doc-rows]').evaluate((list, where) => {
    list.scrollTop = where === 'end' ? list.scrollHeight : where;
  }, to);

  it('with five thousand documents draws only the rows in sight, reaches the last and opens one far down', async () => {
    rest.account.set({ documents: DOCS });
    rest.logs.setLog('5000', { transcription: [], interpretation: [], elapsedTime: 0 });
    const page = await openOverlay('/r?doc_num=5000');
    await page.locator('[data-doc-list-button]').click();
    await page.waitForSelector('[data-doc-history] [data-doc-row]');
    const drawn = await rowNumbers(page);
    // What fits in the pop-over and a few more; the first document leads.
    expect(drawn[0]).toBe(5000);
    expect(drawn.length).toBeLessThan(40);
    expect(drawn).toEqual(drawn.map((_, i) => 5000 - i));
    expect(await page.locator('[data-doc-history] *').count()).toBeLessThan(400);

    await scrollRows(page, 'end');
    await expect.poll(() => rowNumbers(page).then((rows) => rows.at(-1))).toBe(1);
    const last = page.locator('[data-doc-row="1"]');
    expect(await last.locator('[data-doc-title]').textContent()).toBe('Talk 1');
    // The last row is drawn inside the pop-over, not clipped below it.
    const inside = await last.evaluate((row) => {
      const r = row.getBoundingClientRect();
      const list = row.closest('[data-doc-rows]')!.getBoundingClientRect();
      return r.top >= list.top - 0.5 && r.bottom <= list.bottom + 0.5;
    });
    expect(inside).toBe(true);
    expect((await rowNumbers(page)).length).toBeLessThan(40);

    // A row in the middle, reached by scrolling, opens its document.
    await scrollRows(page, 2500 * 40);
    await page.waitForSelector('[data-doc-row="2500"]');
    await page.locator('[data-doc-row="2500"] button').first().click();
    await page.waitForURL(/\/r\?doc_num=2500$/);
    expect(await page.locator('[data-doc-history]').count()).toBe(0);
  }, 90_000);

  it('deletes a row far down after asking, and the rows around it close up', async () => {
    rest.account.set({ documents: DOCS.slice(0, 300) });
    rest.logs.setLog('5000', { transcription: [], interpretation: [], elapsedTime: 0 });
    const page = await openOverlay('/r?doc_num=5000');
    await page.locator('[data-doc-list-button]').click();
    await scrollRows(page, 'end');
    await page.waitForSelector('[data-doc-row="4701"]');
    await page.locator('[data-doc-row="4702"] [data-doc-delete]').click();
    await page.getByRole('dialog').getByRole('button', { name: en.cbDelete }).click();
    await expect.poll(() => rest.account.get().documents.some((d) => d.doc_num === 4702)).toBe(false);
    await expect.poll(() => rowNumbers(page).then((rows) => rows.slice(-2))).toEqual([4703, 4701]);
  }, 60_000);
});

describe('the settings panel\'s Support category', () => {
  /** WCAG contrast of each text's colour against what is painted behind it. */
  const contrasts = (page: Page) => page.locator('[data-support-panel]').evaluate((root) => {
    const rgba = (css: string) => {
      const [r, g, b, a = 1] = css.match(/[\d.]+/g)!.map(Number);
      return { r, g, b, a };
    };
    type C = ReturnType<typeof rgba>;
    const over = (top: C, bottom: C): C => ({
      r: top.r * top.a + bottom.r * (1 - top.a), g: top.g * top.a + bottom.g * (1 - top.a), b: top.b * top.a + bottom.b * (1 - top.a), a: 1,
    });
    // The backgrounds from the element outwards, laid over one another onto white.
    const behind = (el: Element): C => {
      const layers: C[] = [];
      for (let e: Element | null = el; e; e = e.parentElement) {
        const c = rgba(getComputedStyle(e).backgroundColor);
        if (c.a > 0) layers.push(c);
        if (c.a >= 1) break;
      }
      return layers.reverse().reduce((acc, c) => over(c, acc), { r: 255, g: 255, b: 255, a: 1 });
    };
    const luminance = ({ r, g, b }: C) => {
      const lin = (v: number) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const result: Record<string, number> = {};
    for (const el of root.querySelectorAll('*')) {
      const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent!.trim()).join('');
      if (!own) continue;
      const back = behind(el);
      const text = over(rgba(getComputedStyle(el).color), back);
      const [hi, lo] = [luminance(text), luminance(back)].sort((a, b) => b - a);
      result[own] = Math.round(((hi + 0.05) / (lo + 0.05)) * 100) / 100;
    }
    return result;
  });

  it.each(['light', 'dark'])('reads clearly in the %s theme: the heading and the empty list', async (theme) => {
    const page = await openOverlay('/', { theme, 'lc-overlay-settings-view': 'support' });
    await page.locator('[data-control-bar] button[aria-label="Overlay settings"]').click();
    await page.waitForSelector('[data-support-panel] [data-support-empty]');
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(theme === 'dark');
    const seen = await contrasts(page);
    expect(Object.keys(seen).sort()).toEqual([en.ovSupportListEmpty, en.ovSupportNewInquiry, en.ovSupportTitle].sort());
    expect(seen[en.ovSupportTitle]).toBeGreaterThanOrEqual(4.5);
    expect(seen[en.ovSupportListEmpty]).toBeGreaterThanOrEqual(4.5);
  }, 60_000);
});
