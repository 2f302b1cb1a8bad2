// The overlay's frame in Chromium, in the fake host bridge: the login page's language switcher
// and a language chosen there reaching the overlay without a reload, the quit confirmation
// taking the whole window's mouse with its buttons drawn as buttons, a history pop-over of five
// thousand documents that draws only the rows in sight and still reaches and opens its last
// ones, the settings panel's Support category reading clearly in the light and the dark
// theme (contrast of the drawn colours), and the smallest window in every UI language: three
// bar rows, the start hint and the newest caption whole, no separator ending a row.
import type { Browser, BrowserContext, Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { uiTexts } from '../lib/i18n/ui-texts';
import { deferVirtualMicInstall } from './deferred-virtual-mic';
import { expectDialogHoldsFocus } from './keyboard-focus';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { barRows, boxOf, inside, loneSeparators, type Box } from './layout-measures';
import { installFakeBridge, routeRestTo, startRestStandIn, type FakeBridgeOptions, type RestStandIn } from './standins';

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
const MICS = [{ id: 'usb-1', name: 'USB Microphone', device_type: 'capture', is_default: true }];

async function open(host: FakeBridgeOptions, storage: Record<string, string> = {}, user: typeof USER = USER): Promise<Page> {
  rest.script('/api/auth', [{ body: { data: user } }, { body: { data: user } }]);
  context = await browser.newContext({ locale: 'en-US', timezoneId: 'UTC' });
  await installFakeBridge(context, host);
  await context.addInitScript(deferVirtualMicInstall);
  await context.addInitScript((entries: Record<string, string>) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  return context.newPage();
}


describe('the login page in the desktop shell', () => {
  it('shows the globe beside the language label, and a language chosen there is the overlay\u2019s at once', async () => {
    const page = await open({});
    await page.goto(`${site.url}/login`);
    const switcher = '[data-language-switcher]';
    await page.waitForSelector(switcher);
    const globe = await boxOf(page, `${switcher} svg`);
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
    const trigger = await boxOf(page, switcher);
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

/** The overlay at `path`, signed in, past the first start (the interpreter setup does not cover it). */
async function openOverlay(path: string, storage: Record<string, string> = {}, options: { user?: typeof USER; size?: [number, number] } = {}): Promise<Page> {
  const page = await open({ protectedStore: TOKENS, replies: { list_audio_devices: { value: MICS } } }, { lc_speaker_setup_done: '1', ...storage }, options.user);
  if (options.size) await page.setViewportSize({ width: options.size[0], height: options.size[1] });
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

describe('keyboard focus in the overlay\'s dialogs', () => {
  const named = (name: string, role = 'dialog') => `[role="${role}"][aria-label="${name}"]`;
  // Each opened from the keyboard, as the user does, while the input reminder shows: the dialog
  // takes the focus, Tab and Shift+Tab go round its controls only, Escape gives the focus back.
  const sharer = { ...USER, can_broadcast: true };
  const dialogs: Array<{ name: string; path: string; opener: string; dialog: string; user?: typeof USER; before?: (page: Page) => Promise<void> }> = [
    { name: 'the settings panel', path: '/', opener: '[data-settings-button]', dialog: '[data-settings-panel]' },
    { name: 'the settings reset question', path: '/', opener: '[data-settings-reset]', dialog: named(en.ovResetConfirmTitle, 'alertdialog'),
      before: (page) => page.locator('[data-settings-button]').click() },
    { name: 'the share notice', path: '/', opener: '[data-control-bar] [data-share]', dialog: named(en.lcStartRecordingFirst), user: sharer },
    { name: 'the share dialog', path: '/r?doc_num=1', opener: '[data-control-bar] [data-share]', dialog: named(en.shmCreated), user: sharer },
    { name: 'the quit confirmation', path: '/', opener: `[data-window-dots] button[aria-label="${en.mcClose}"]`, dialog: named(en.mcExitTitle) },
    { name: 'the credit dialog', path: '/', opener: '[data-record-button]', dialog: named(en.cwTitle),
      before: async () => rest.account.set({ minLeft: 0 }) },
    { name: 'the new-document question', path: '/r?doc_num=1', opener: '[data-new-doc]', dialog: named(en.cbNewDocConfirmTitle),
      before: async (page) => void await page.waitForSelector('[data-doc-list-button]') },
  ];

  it.each(dialogs)('$name takes the focus, holds Tab and Shift+Tab inside, and gives it back on Escape', async ({ path, opener, dialog, user, before }) => {
    rest.account.set({ documents: [{ doc_num: 1, doc_name: 'Talk 1', timestamp: '2026-01-01T09:00:00Z' }] });
    rest.logs.setLog('1', { transcription: [], interpretation: [], elapsedTime: 0 });
    const page = await openOverlay(path, {}, { user });
    await page.locator('[data-input-reminder]').waitFor({ state: 'visible' });
    await page.waitForSelector('[data-record-button]:not([disabled])');
    await before?.(page);
    await expectDialogHoldsFocus(page, opener, dialog);
  }, 60_000);

  it('the input reminder keeps no focus: Tab and Shift+Tab go on past its two controls', async () => {
    const page = await openOverlay('/');
    const reminder = '[data-input-reminder]';
    await page.locator(reminder).waitFor({ state: 'visible' });
    const trail = async (key: string, presses: number) => {
      await page.locator(`${reminder} button`).focus();
      const seen: boolean[] = [];
      for (let i = 0; i < presses; i++) {
        await page.keyboard.press(key);
        seen.push(await page.evaluate((sel) => !!document.querySelector(sel)?.contains(document.activeElement), reminder));
      }
      return seen;
    };
    // From its close button: the check box, then on out of the bubble; backwards, out at once.
    expect(await trail('Tab', 2)).toEqual([true, false]);
    expect(await trail('Shift+Tab', 1)).toEqual([false]);
  });

  it('"Back" in the first start\u2019s interpreter set-up shows the permission gate alone, which holds the focus', async () => {
    const page = await open({ protectedStore: TOKENS, replies: { list_audio_devices: { value: MICS } } });
    // A first start: the set-up has not been answered.
    await context!.addInitScript(() => localStorage.removeItem('lc_speaker_setup_done'));
    await page.goto(site.url + '/');
    const setup = page.locator('[data-interpreter-setup]');
    await setup.waitFor({ state: 'visible' });
    await page.locator('[data-setup-back]').click();
    await page.locator('[data-permission-gate]').waitFor({ state: 'visible' });
    expect(await setup.count()).toBe(0);
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Tab');
      expect(await page.evaluate(() => !!document.querySelector('[data-permission-gate]')?.contains(document.activeElement))).toBe(true);
    }
    // On from the gate, the set-up comes back.
    await page.locator('[data-gate-proceed]').click();
    await setup.waitFor({ state: 'visible' });
  });

  it('the input reminder follows its picker when the window is resized, and asks for no frame while it rests', async () => {
    const page = await openOverlay('/', {}, { size: [1000, 470] });
    const reminder = page.locator('[data-input-reminder]');
    await reminder.waitFor({ state: 'visible' });
    // The bubble's right edge sits on the picker's, above the bar.
    const gap = () => page.evaluate(() => {
      const bubble = document.querySelector('[data-input-reminder]')!.getBoundingClientRect();
      const picker = document.querySelector('[data-mic-picker]')!.getBoundingClientRect();
      return Math.round(bubble.right - picker.right);
    });
    const placed = await gap();
    await page.setViewportSize({ width: 700, height: 470 });
    await page.waitForFunction((expected) => {
      const bubble = document.querySelector('[data-input-reminder]')!.getBoundingClientRect();
      const picker = document.querySelector('[data-mic-picker]')!.getBoundingClientRect();
      return Math.round(bubble.right - picker.right) === expected && picker.right < 700;
    }, placed);
    // At rest nothing on the page asks for a frame: count the requests over a while.
    const frames = await page.evaluate(async () => {
      let asked = 0;
      const original = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => {
        asked += 1;
        return original(callback);
      };
      await new Promise((resolve) => setTimeout(resolve, 1000));
      window.requestAnimationFrame = original;
      return asked;
    });
    expect(frames).toBe(0);
  });
});

describe('the support list\'s dates', () => {
  // 15:06 UTC on 4 March 2026, in a browser set to US English: each UI language writes it its own way.
  const written: Array<[string, RegExp]> = [
    ['en', /3\/4\/2026, 3:06:00\sPM/],
    ['ko', /2026\. 3\. 4\.\s오후 3:06:00/],
    ['ja', /2026\/3\/4 15:06:00/],
    ['zh', /2026\/3\/4 15:06:00/],
    ['vi', /15:06:00 4\/3\/2026/],
  ];
  it.each(written)('in %s follow the UI language', async (language, form) => {
    const inquiry = {
      id: 'q1', category: 'usage', status: 'open', user_unread: false, title: 'A question', body: 'Details',
      created_at: '2026-03-04T15:06:00.000Z', updated_at: '2026-03-04T15:06:00.000Z', author: { email: USER.email, nickname: 'U' },
    };
    rest.script('/api/support', [{ body: { data: [inquiry] } }], 'GET');
    const page = await openOverlay('/', { 'lc-overlay-settings-view': 'support', 'vemora-landing-language': language });
    await page.locator('[data-control-bar] [data-settings-button]').click();
    const row = page.locator('[data-support-panel] [data-support-row="q1"]');
    await row.waitFor();
    expect(await row.textContent()).toMatch(form);
  }, 60_000);
});

describe('the overlay in its smallest window, 400 × 270', () => {
  // A user who may share, so that the bar holds every control it can: the document area with its
  // history, the mode switch, sharing, the microphone and the language pair.
  const SHARING_USER = { ...USER, can_broadcast: true };
  const DOCS = [
    { doc_num: 3, doc_name: 'Weekly meeting', timestamp: '2026-03-07T09:00:00.000Z' },
    { doc_num: 2, doc_name: '', timestamp: '2026-02-06T09:00:00.000Z' },
  ];
  const caption = (i: number, text: string) => ({ role: 'user' as const, text, timestamp: '00 : 01', contentIndex: i, source: 'mic' as const });
  const LOG = {
    transcription: [caption(0, 'Good morning, everyone.'), caption(1, 'Let us begin with the budget.')],
    interpretation: [caption(0, '안녕하세요, 여러분.'), caption(1, '예산부터 시작하겠습니다.')],
    elapsedTime: 4,
  };

  /** What is wrong with the bar: its rows, its separators, controls outside the window. */
  async function barProblems(page: Page) {
    const rows = await barRows(page);
    const outside = await page.evaluate(() => [...document.querySelectorAll<HTMLElement>('[data-control-bar] :is(button, input)')]
      .filter((el) => {
        const r = el.getBoundingClientRect();
        return r.width > 0 && (r.left < 0 || r.right > window.innerWidth || r.top < 0 || r.bottom > window.innerHeight);
      })
      .map((el) => el.getAttribute('aria-label') || el.textContent || el.tagName));
    return { rows, separators: await loneSeparators(page), outside };
  }

  /** Lines of the element's text that the caption view does not show whole. */
  const linesOutsideView = (page: Page, selector: string) => page.evaluate((sel) => {
    const el = document.querySelectorAll(sel);
    const target = el[el.length - 1];
    const view = document.querySelector('[data-caption-scroll]')!.getBoundingClientRect();
    const range = document.createRange();
    range.selectNodeContents(target);
    return [...range.getClientRects()].filter((r) => r.width > 0 && (r.top < view.top - 0.5 || r.bottom > view.bottom + 0.5))
      .map((r) => `${Math.round(r.top)}-${Math.round(r.bottom)} outside ${Math.round(view.top)}-${Math.round(view.bottom)}`);
  }, selector);

  it.each(['en', 'ko', 'ja', 'zh', 'vi'])('in %s the bar takes three rows, and the start hint and the newest caption show whole above it', async (language) => {
    rest.account.set({ documents: DOCS });
    rest.logs.setLog('2', { transcription: [], interpretation: [], elapsedTime: 0 });
    rest.logs.setLog('3', LOG);
    const page = await openOverlay('/r?doc_num=2', { 'vemora-landing-language': language, lc_input_device_reminder_dismissed: 'true' },
      { user: SHARING_USER, size: [400, 270] });
    await page.waitForSelector('[data-control-bar] [data-share]');
    await page.waitForSelector('[data-control-bar] [data-doc-list-button]');
    await page.waitForSelector('[data-start-hint]');
    // The three rows: the record button with the sound switches beside it, the document area with
    // the mode switch and sharing, the microphone with the languages.
    await expect.poll(() => barProblems(page)).toEqual({ rows: 3, separators: [], outside: [] });
    // Each language reads whole: its full name where that fits, else its short name, never cut.
    expect(await page.locator('[data-lang-picker] [data-lang-name]').evaluateAll((names) =>
      names.map((n) => n.textContent !== '' && n.scrollWidth <= n.clientWidth))).toEqual([true, true]);
    const view: Box = await boxOf(page, '[data-caption-scroll]');
    expect(view.bottom - view.top).toBeGreaterThanOrEqual(80);
    expect(await linesOutsideView(page, '[data-start-hint]')).toEqual([]);

    // The earlier document, opened from the history as the user does.
    await page.locator('[data-doc-list-button]').click();
    await page.locator('[data-doc-row="3"] button').first().click();
    await page.waitForURL(/\/r\?doc_num=3$/);
    await page.waitForSelector('[data-caption-index="1"]');
    await expect.poll(() => barProblems(page)).toEqual({ rows: 3, separators: [], outside: [] });
    // The newest caption's source line and its interpretation, under the window's top strip.
    await expect.poll(async () => ({
      source: await linesOutsideView(page, '[data-caption-index="1"] [data-transcript]'),
      interpretation: await linesOutsideView(page, '[data-caption-index="1"] [data-interpretation]'),
      bubble: inside(await boxOf(page, '[data-caption-index="1"] [data-caption-bubble]'), await boxOf(page, '[data-caption-scroll]')),
    })).toEqual({ source: [], interpretation: [], bubble: true });
  }, 60_000);
});
