// The login, pending-approval and redirect pages in Chromium: the login page's window lock and
// browser sign-in in the fake host bridge, the pending page against the REST stand-in.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appConfig, authWebBase } from '../lib/config/app-config';
import { uiTexts } from '../lib/i18n/ui-texts';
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

const en = uiTexts.en;
const FAR = String(Date.now() + 3600_000);
const tokensInStore = (access: string, refresh: string) => ({
  cookie_accessToken: access, cookie_accessToken_exp: FAR, cookie_refreshToken: refresh, cookie_refreshToken_exp: FAR,
});
const profile = (role: string, is_approved: boolean) => ({
  role, is_approved, email: 'waiting@example.test', name: 'N', picture: [], affiliation: 'A', can_broadcast: false,
});

interface Opened {
  page: Page;
  consoleLines: string[];
  alerts: string[];
}

async function open(host?: FakeBridgeOptions): Promise<Opened> {
  context = await browser.newContext({ locale: 'en-US' });
  if (host) await installFakeBridge(context, host);
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  const page = await context.newPage();
  const consoleLines: string[] = [];
  const alerts: string[] = [];
  page.on('console', (m) => consoleLines.push(m.text()));
  page.on('dialog', (d) => {
    alerts.push(d.message());
    void d.accept();
  });
  return { page, consoleLines, alerts };
}

const pathnameOf = (page: Page) => new URL(page.url()).pathname;
const hostCalls = (page: Page) =>
  page.evaluate(() => (window as unknown as { __e2eHostCalls: Array<{ command: string; args: unknown }> }).__e2eHostCalls.slice());
// The login page's own calls come first; on "/" the overlay then sets the window up.
const windowCalls = async (page: Page) =>
  (await hostCalls(page)).filter((c) => c.command.startsWith('plugin:window|set_') || c.command === 'plugin:window|center')
    .map((c) => `${c.command.slice('plugin:window|'.length)} ${JSON.stringify((c.args as { value?: unknown }).value ?? null)}`);
const store = (page: Page) =>
  page.evaluate(() => (window as unknown as { __e2eProtectedStore: Record<string, string> }).__e2eProtectedStore);

const SIZE = '{"width":800,"height":600}';
const LOCK = [
  'set_decorations true', 'set_always_on_top false', 'set_ignore_cursor_events false', `set_size ${SIZE}`,
  `set_min_size ${SIZE}`, `set_max_size ${SIZE}`, 'set_resizable false', 'set_maximizable false', 'center null',
];
const RELEASE = ['set_min_size null', 'set_max_size null', 'set_resizable true', 'set_maximizable true'];
const loginButton = (page: Page) => page.locator('[data-login-button]');
const hostEmit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([e, p]) => (window as unknown as { __e2eHostEmit: (e: string, p: unknown) => void }).__e2eHostEmit(e as string, p), [event, payload] as const);
const SIGN_IN_URL = 'http://127.0.0.1:9/desktop-auth?port=4711&nonce=00000000000000ff';

describe('the login page', () => {
  it('locks the window, signs in through the browser callback and releases the window on "/"', async () => {
    // On "/" the overlay loads the signed-in user.
    rest.script('/api/auth', [{ body: { data: profile('user', true) } }, { body: { data: profile('user', true) } }]);
    const { page } = await open({});
    await page.goto(`${site.url}/login`);
    await expect.poll(() => loginButton(page).textContent()).toBe(en.login);
    expect(await page.locator('h1').textContent()).toBe(en.appWelcome);
    await expect.poll(() => windowCalls(page)).toEqual(LOCK);

    // Two clicks: the first subscription goes before the second is made; a callback then signs in once.
    await loginButton(page).click();
    await expect.poll(() => loginButton(page).textContent()).toBe(en.openingBrowser);
    await loginButton(page).click();
    await expect.poll(async () => (await hostCalls(page)).filter((c) => c.command === 'begin_external_auth').length).toBe(2);
    const begins = (await hostCalls(page)).filter((c) => c.command === 'begin_external_auth');
    expect(begins.map((c) => c.args)).toEqual([{ baseUrl: authWebBase }, { baseUrl: authWebBase }]);
    await page.evaluate(() =>
      (window as unknown as { __e2eHostEmit: (e: string, p: unknown) => void }).__e2eHostEmit('auth-callback', { access: 'acc-1', refresh: 'ref-1' }),
    );
    await expect.poll(() => pathnameOf(page)).toBe('/');
    expect(await store(page)).toMatchObject({ cookie_accessToken: 'acc-1', cookie_refreshToken: 'ref-1' });
    await expect.poll(async () => (await windowCalls(page)).slice(0, LOCK.length + RELEASE.length)).toEqual([...LOCK, ...RELEASE]);
  });

  it('with a stored access token goes to "/" without its content, locking and releasing the window', async () => {
    // On "/" the overlay loads the signed-in user.
    rest.script('/api/auth', [{ body: { data: profile('user', true) } }, { body: { data: profile('user', true) } }]);
    const { page } = await open({ protectedStore: tokensInStore('acc-1', 'ref-1') });
    await page.goto(`${site.url}/login`);
    await expect.poll(() => pathnameOf(page)).toBe('/');
    await expect.poll(async () => (await windowCalls(page)).slice(0, LOCK.length + RELEASE.length)).toEqual([...LOCK, ...RELEASE]);
    expect(await page.locator('[data-login-page]').count()).toBe(0);
  });

  it('offers the button again when the host cannot open the endpoint', async () => {
    const { page, consoleLines } = await open({ replies: { begin_external_auth: { error: 'Address already in use' } } });
    await page.goto(`${site.url}/login`);
    await loginButton(page).click();
    await expect.poll(() => consoleLines.some((l) => l.startsWith('external auth failed'))).toBe(true);
    await expect.poll(() => loginButton(page).textContent()).toBe(en.login);
  });

  it('when the browser does not start says so and shows the address; the address opened by hand still signs in', async () => {
    rest.script('/api/auth', [{ body: { data: profile('user', true) } }, { body: { data: profile('user', true) } }]);
    const { page } = await open({ replies: { begin_external_auth: { value: { url: SIGN_IN_URL } } } });
    await page.goto(`${site.url}/login`);
    await loginButton(page).click();
    await expect.poll(() => loginButton(page).textContent()).toBe(en.openingBrowser);
    await hostEmit(page, 'auth-browser-failed', { reason: 'xdg-open ended with status 1' });
    const address = page.locator('[data-sign-in-address="browser-failed"]');
    await address.waitFor();
    expect(await address.textContent()).toContain(en.browserOpenFailed);
    expect(await address.locator('input').inputValue()).toBe(SIGN_IN_URL);
    expect(await loginButton(page).textContent()).toBe(en.login);
    await hostEmit(page, 'auth-callback', { access: 'acc-1', refresh: 'ref-1' });
    await expect.poll(() => pathnameOf(page)).toBe('/');
  });

  it('gives the button back with the address after a while without a callback, and at once on Escape', async () => {
    const { page } = await open({ replies: { begin_external_auth: { value: { url: SIGN_IN_URL } } } });
    await page.clock.install();
    await page.goto(`${site.url}/login`);
    await loginButton(page).click();
    await expect.poll(() => loginButton(page).textContent()).toBe(en.openingBrowser);
    await page.clock.fastForward(19_000);
    expect(await page.locator('[data-sign-in-address]').count()).toBe(0);
    await page.clock.fastForward(2_000);
    const address = page.locator('[data-sign-in-address="no-callback"]');
    await address.waitFor();
    expect(await address.locator('input').inputValue()).toBe(SIGN_IN_URL);
    expect(await loginButton(page).textContent()).toBe(en.openBrowserAgain);
    // Again: a new attempt, and Escape ends its wait.
    await loginButton(page).click();
    await expect.poll(() => loginButton(page).textContent()).toBe(en.openingBrowser);
    await page.keyboard.press('Escape');
    await expect.poll(() => loginButton(page).textContent()).toBe(en.login);
    expect((await hostCalls(page)).filter((c) => c.command === 'begin_external_auth')).toHaveLength(2);
  });

  it('outside the desktop shell makes no window call and returns the button to idle', async () => {
    const { page, consoleLines } = await open();
    await page.goto(`${site.url}/login`);
    await loginButton(page).click();
    await expect.poll(() => consoleLines.some((l) => l.startsWith('external auth failed'))).toBe(true);
    await expect.poll(() => loginButton(page).textContent()).toBe(en.login);
    expect(await page.evaluate(() => '__VEMORA_HOST__' in window)).toBe(false);
  });

  it('switches its language and keeps the choice', async () => {
    const { page } = await open();
    await page.goto(`${site.url}/login`);
    await page.locator('[data-language-switcher]').click();
    await page.getByRole('option', { name: '中文' }).click();
    await expect.poll(() => page.locator('h1').textContent()).toBe(uiTexts.zh.appWelcome);
    expect(await page.evaluate(() => localStorage.getItem('vemora-landing-language'))).toBe('zh');
  });
});

describe('the pending-approval page', () => {
  it.each([
    ['an approved user', profile('user', true)],
    ['an unapproved admin', profile('admin', false)],
  ])('sends %s to "/"', async (_name, user) => {
    rest.script('/api/auth', [{ body: { data: user } }]);
    rest.script('/api/user/affiliation/admin', [{ body: { data: { adminEmail: null } } }]);
    const { page } = await open({ protectedStore: tokensInStore('acc-1', 'ref-1') });
    await page.goto(`${site.url}/pending-approval`);
    await expect.poll(() => pathnameOf(page)).toBe('/');
  });

  it('shows the account and its administrator, and alerts while the account still waits', async () => {
    rest.script('/api/auth', [{ body: { data: profile('user', false) } }]);
    rest.script('/api/user/affiliation/admin', [{ body: { data: { adminEmail: 'boss@example.test' } } }]);
    const { page, alerts } = await open({ protectedStore: tokensInStore('acc-1', 'ref-1') });
    await page.goto(`${site.url}/pending-approval`);
    await expect.poll(() => page.locator('[data-pending-email]').textContent()).toBe('waiting@example.test');
    expect(await page.locator('[data-admin-email]').getAttribute('href')).toBe('mailto:boss@example.test');
    expect(await page.locator('main').textContent()).toContain(en.apContactAdminEmail);
    expect(rest.callsTo('/api/user/affiliation/admin')[0].headers.authorization).toBe('Bearer acc-1');

    await page.getByRole('button', { name: en.apCheckStatus }).click();
    await expect.poll(() => alerts).toEqual([en.apStillPending]);
    expect(pathnameOf(page)).toBe('/pending-approval');

    rest.script('/api/auth', [{ status: 503 }]);
    await page.getByRole('button', { name: en.apCheckStatus }).click();
    await expect.poll(() => alerts).toEqual([en.apStillPending, en.apCannotCheckStatus]);

    rest.script('/api/auth', [{ body: { data: profile('user', true) } }]);
    await page.getByRole('button', { name: en.apCheckStatus }).click();
    await expect.poll(() => pathnameOf(page)).toBe('/');
  });

  it('without an administrator address names the organisation\'s administrator; Log out removes both tokens', async () => {
    rest.script('/api/auth', [{ body: { data: profile('user', false) } }]);
    rest.script('/api/user/affiliation/admin', [{ status: 404 }]);
    const { page } = await open({ protectedStore: tokensInStore('acc-1', 'ref-1') });
    await page.goto(`${site.url}/pending-approval`);
    await expect.poll(() => page.locator('[data-pending-email]').textContent()).toBe('waiting@example.test');
    expect(await page.locator('main').textContent()).toContain(en.apContactAffiliationAdmin);
    expect(await page.locator('[data-admin-email]').count()).toBe(0);
    await page.getByRole('button', { name: en.apLogout }).click();
    await expect.poll(() => pathnameOf(page)).toBe('/login');
    expect(await store(page)).toEqual({});
  });
});

describe('the routes of earlier sign-in forms', () => {
  it('end on "/login", and back does not return to them', async () => {
    const { page } = await open();
    await page.goto(`${site.url}/pending-approval`);
    for (const route of ['/forgot-password', '/create-account', '/google-login']) {
      await page.goto(`${site.url}${route}`);
      await expect.poll(() => pathnameOf(page)).toBe('/login');
      await page.goBack();
      await expect.poll(() => pathnameOf(page)).toBe('/pending-approval');
    }
  });
});
