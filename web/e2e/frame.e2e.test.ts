import { readdirSync } from 'node:fs';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { exportDir, launchChromium, openPage, serveExport, type OpenedPage, type RunningServer } from './harness';

let site: RunningServer;
let browser: Browser;

beforeAll(async () => {
  [site, browser] = await Promise.all([serveExport('e2e'), launchChromium()]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

describe('root frame', () => {
  let routes: OpenedPage;
  beforeAll(async () => {
    routes = await openPage(browser);
  });
  afterAll(() => routes?.context.close());

  it.each([
    // Signed out in a browser, the overlay routes' sign-in check fails and sends the user to the
    // login page (the overlay's own user load fails as well; the check's way out wins).
    ['/', '[data-login-page]', '/login'],
    ['/r', '[data-login-page]', '/login'],
    ['/login', '[data-login-page]', '/login'],
    ['/pending-approval', '[data-pending-page]', '/pending-approval'],
    // The administration page's route guard finds no token either.
    ['/admin', '[data-login-page]', '/login'],
    ['/share?code=AB12', '[data-share-password-form]', '/share'],
    ['/download', '[data-download-page]', '/download'],
    // The routes of earlier sign-in forms move on to the login page.
    ['/create-account', '[data-login-page]', '/login'],
    ['/forgot-password', '[data-login-page]', '/login'],
    ['/google-login', '[data-login-page]', '/login'],
    ['/landing', '[data-landing-page]', '/landing'],
  ])('%s renders %s inside the frame', async (path, shown, pathname) => {
    const { page } = routes;
    await page.goto(site.url + path);
    await expect.poll(() => page.locator(shown).count()).toBe(1);
    await expect.poll(() => new URL(page.url()).pathname).toBe(pathname);
    expect(await page.title()).toBe('vemora');
    expect(await page.locator('html').getAttribute('lang')).toBe('en');
    // After the overlay's client-side redirect the framework may briefly keep both heads' icons.
    expect(await page.locator('link[rel="icon"]').first().getAttribute('href')).toBe('/favicon.ico');
  });

  it('leaves the landing page out of the shell\'s export', () => {
    const files = readdirSync(exportDir('shipped'));
    expect(files).toContain('index.html');
    expect(files.filter((name) => name.startsWith('landing'))).toEqual([]);
  });

  it('keeps the theme stored under "theme" and fetches nothing from elsewhere', async () => {
    const { page, context } = await openPage(browser, { storage: { theme: 'dark' } });
    const foreign: string[] = [];
    page.on('request', (r) => {
      if (!r.url().startsWith(site.url)) foreign.push(r.url());
    });
    await page.goto(`${site.url}/login`);
    await expect.poll(() => page.locator('[data-login-page]').count()).toBe(1);
    expect(await page.locator('html').getAttribute('class')).toContain('dark');
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(background).toBe('rgb(24, 24, 27)'); // the dark background token
    expect(foreign).toEqual([]);
    await context.close();
  });

  it('asks the host to show the window on a non-overlay route and takes the refusal quietly', async () => {
    const opened = await openPage(browser, { host: true });
    await opened.page.goto(`${site.url}/login`);
    await expect.poll(async () => (await opened.hostCalls()).map((c) => c.command)).toContain('plugin:window|show');
    expect(opened.console.filter((m) => m.startsWith('error'))).toEqual([]);
    await opened.context.close();
  });
});

describe('error page', () => {
  it('shows its Korean and English texts and recovers with Retry', async () => {
    const opened = await openPage(browser, { host: true, initScript: 'window.__e2eFailRender = true;' });
    const { page } = opened;
    await page.goto(`${site.url}/e2e/render-error`);
    const cover = page.locator('[data-overlay-interactive]');
    await expect.poll(() => cover.textContent()).toContain('문제가 발생했어요. 다시 시도하거나 앱을 재시작해 주세요.');
    expect(await cover.textContent()).toContain('Something went wrong. Please try again.');
    expect(await cover.evaluate((el) => getComputedStyle(el).zIndex)).toBe('9999');
    expect(opened.console.some((m) => m.startsWith('error: [App Error]'))).toBe(true);
    expect((await opened.hostCalls()).map((c) => c.command)).toContain('plugin:window|show');

    await page.evaluate(() => {
      (window as unknown as { __e2eFailRender: boolean }).__e2eFailRender = false;
    });
    await page.getByRole('button', { name: '다시 시도 / Retry' }).click();
    await expect.poll(() => page.locator('main').textContent()).toBe('/e2e/render-error');
    expect(await cover.count()).toBe(0);
    await opened.context.close();
  });
});
