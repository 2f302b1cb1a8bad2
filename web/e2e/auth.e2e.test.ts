// Sign-in state against the stand-ins: the route guard's redirects, the protected store in the
// shell, and which REST calls carry the bearer token.
import { readdirSync } from 'node:fs';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { exportDir, launchChromium, serveExport, type RunningServer } from './harness';
import { installFakeBridge, routeRestTo, startRestStandIn, type FakeBridgeOptions, type RestStandIn } from './standins';

let site: RunningServer;
let shipped: RunningServer;
let browser: Browser;
let rest: RestStandIn;
let context: BrowserContext | undefined;

beforeAll(async () => {
  [site, shipped, browser, rest] = await Promise.all([
    serveExport('e2e'), serveExport('shipped'), launchChromium(), startRestStandIn(),
  ]);
});
afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), shipped?.close(), rest?.close()]);
});
beforeEach(() => rest.reset());
afterEach(async () => {
  await context?.close();
  context = undefined;
});

const FAR = String(Date.now() + 3600_000);
const tokensInStore = (access: string, refresh: string, accessExp = FAR) => ({
  cookie_accessToken: access, cookie_accessToken_exp: accessExp, cookie_refreshToken: refresh, cookie_refreshToken_exp: FAR,
});
const profile = (role: string, is_approved: boolean) => ({
  role, is_approved, email: `${role}@example.test`, name: 'N', picture: [], affiliation: '', can_broadcast: false,
});

async function open(host?: FakeBridgeOptions): Promise<Page> {
  context = await browser.newContext();
  if (host) await installFakeBridge(context, host);
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  return context.newPage();
}

const pathnameOf = (page: Page) => new URL(page.url()).pathname;

describe('the route guard', () => {
  it('sends a browser without tokens to "/login" without asking the service', async () => {
    const page = await open();
    await page.goto(`${site.url}/e2e/auth-guard`);
    await expect.poll(() => pathnameOf(page)).toBe('/login');
    expect(rest.callsTo('/api/auth')).toHaveLength(0);
  });

  it.each([
    ['an unapproved user', profile('user', false), '', '/pending-approval'],
    ['a user on an administrators\' page', profile('user', true), '?admin=1', '/'],
    ['an admin on a super administrators\' page', profile('admin', true), '?superadmin=1', '/'],
  ])('in the shell sends %s away', async (_name, user, query, destination) => {
    rest.script('/api/auth', [{ body: { data: user } }]);
    const page = await open({ protectedStore: tokensInStore('acc-1', 'ref-1') });
    await page.goto(`${site.url}/e2e/auth-guard${query}`);
    await expect.poll(() => pathnameOf(page)).toBe(destination);
    const [load] = rest.callsTo('/api/auth');
    expect(load.headers.authorization).toBe('Bearer acc-1');
  });

  it('in the shell shows an approved user the page; the tokens stay out of local storage', async () => {
    rest.script('/api/auth', [{ body: { data: profile('user', true) } }]);
    const page = await open({ protectedStore: tokensInStore('acc-1', 'ref-1') });
    await page.goto(`${site.url}/e2e/auth-guard`);
    await expect.poll(() => page.locator('[data-guarded]').textContent()).toBe('guarded: user@example.test');
    const storage = await page.evaluate(() => JSON.stringify({ ...localStorage }) + document.cookie);
    expect(storage).not.toContain('acc-1');
    expect(storage).not.toContain('ref-1');
  });

  it('renews an expired access token through the protected store before the user load', async () => {
    rest.script('/api/auth/refresh-token', [{ body: { data: { newAccessToken: 'acc-2', newRefreshToken: 'ref-2' } } }]);
    rest.script('/api/auth', [{ body: { data: profile('admin', true) } }]);
    const page = await open({ protectedStore: tokensInStore('acc-old', 'ref-1', '1000') });
    await page.goto(`${site.url}/e2e/auth-guard?admin=1`);
    await expect.poll(() => page.locator('[data-guarded]').count()).toBe(1);
    const [renewal] = rest.callsTo('/api/auth/refresh-token');
    expect(JSON.parse(renewal.body)).toEqual({ refreshToken: 'ref-1' });
    expect(renewal.headers.authorization).toBeUndefined();
    expect(rest.callsTo('/api/auth')[0].headers.authorization).toBe('Bearer acc-2');
    const store = await page.evaluate(() => (window as unknown as { __e2eProtectedStore: Record<string, string> }).__e2eProtectedStore);
    expect(store).toMatchObject({ cookie_accessToken: 'acc-2', cookie_refreshToken: 'ref-2' });
    expect(Number(store.cookie_accessToken_exp)).toBeGreaterThan(Date.now());
  });

  it('signs the user out when the service refuses the renewal', async () => {
    rest.script('/api/auth', [{ status: 401 }]);
    rest.script('/api/auth/refresh-token', [{ status: 401 }]);
    const page = await open({ protectedStore: tokensInStore('acc-1', 'ref-1') });
    await page.goto(`${site.url}/e2e/auth-guard`);
    await expect.poll(() => pathnameOf(page)).toBe('/login');
    const store = await page.evaluate(() => (window as unknown as { __e2eProtectedStore: Record<string, string> }).__e2eProtectedStore);
    expect(store).toEqual({});
  });
});

describe('REST calls', () => {
  it('share paths carry no Authorization header and a code with "/" is sent percent-encoded', async () => {
    rest.script('/api/share/a%2Fb%3F1/info', [{ body: { docName: 'D' } }]);
    rest.script('/api/share/verify', [{ body: { success: true } }]);
    rest.script('/api/share/get-or-create', [{ body: { shareCode: 'a/b?1', password: '1234' } }]);
    rest.script('/api/public/affiliations/%ED%95%9C%2F1/glossary', [{ body: { glossary: [] } }]);
    const page = await open({ protectedStore: tokensInStore('acc-1', 'ref-1') });
    await page.goto(`${site.url}/e2e/auth-rest`);
    await page.waitForSelector('body[data-rest-ready="1"]');
    const statuses = await page.evaluate(async () => {
      const r = (window as unknown as { __e2eRest: Record<string, (...a: unknown[]) => Promise<number>> }).__e2eRest;
      return [await r.getOrCreateShare(7), await r.shareInfo('a/b?1'), await r.shareVerify('a/b?1', '1234'), await r.glossary('한/1')];
    });
    expect(statuses).toEqual([200, 200, 200, 200]);
    const calls = rest.requests().filter((c) => !c.preflight);
    expect(calls.map((c) => `${c.method} ${c.url} ${c.headers.authorization ?? '-'}`)).toEqual([
      'POST /api/share/get-or-create Bearer acc-1',
      'GET /api/share/a%2Fb%3F1/info -',
      'POST /api/share/verify -',
      'GET /api/public/affiliations/%ED%95%9C%2F1/glossary -',
    ]);
  });
});

describe('a protected store that answers late at start', () => {
  type Seen = { __e2eHostCalls: Array<{ command: string }>; __e2eProtectedStore: Record<string, string> };
  const FOUR = ['cookie_accessToken', 'cookie_accessToken_exp', 'cookie_refreshToken', 'cookie_refreshToken_exp'];
  const readsAsked = (page: Page) =>
    page.evaluate(() => (window as unknown as Seen).__e2eHostCalls.filter((c) => c.command === 'plugin:protected-store|read').length);
  const storeKeys = (page: Page) =>
    page.evaluate(() => Object.keys((window as unknown as Seen).__e2eProtectedStore).sort());
  const answerStore = (page: Page) =>
    page.evaluate(() => (window as unknown as { __e2eAnswerProtectedStore: () => void }).__e2eAnswerProtectedStore());
  // Until the store has answered, no page is on screen, only the loading view (logo and spinner).
  const pageText = (page: Page) => page.evaluate(() => document.body.innerText.trim());

  async function whileHeld(page: Page) {
    await expect.poll(async () => (await readsAsked(page)) >= 4 || (await pageText(page)) !== '').toBe(true);
    await page.waitForTimeout(300); // room for a premature read to do its harm
  }

  it('keeps the user signed in: the first render sees the tokens, the first request carries them', async () => {
    rest.script('/api/auth', [{ body: { data: profile('user', true) } }]);
    const page = await open({ protectedStore: tokensInStore('acc-1', 'ref-1'), holdProtectedStoreReads: true });
    await page.goto(`${site.url}/e2e/token-start`);
    await whileHeld(page);
    expect(await pageText(page)).toBe('');
    expect(await page.locator('[data-loading-view]').count()).toBe(1);
    expect(rest.callsTo('/api/auth')).toHaveLength(0);
    await answerStore(page);
    await expect.poll(() => pageText(page)).toBe('signed in; user load: 200');
    expect(rest.callsTo('/api/auth').map((c) => c.headers.authorization)).toEqual(['Bearer acc-1']);
    expect(rest.callsTo('/api/auth/refresh-token')).toHaveLength(0);
    expect(await storeKeys(page)).toEqual(FOUR);
  });

  it('holds back every shipped page until the store has answered', async () => {
    const routes = readdirSync(exportDir('shipped'))
      .filter((f) => f.endsWith('.html') && f !== '404.html')
      .map((f) => (f === 'index.html' ? '/' : `/${f.slice(0, -'.html'.length)}`));
    expect(routes).toContain('/login');
    // The overlay routes load the signed-in user.
    rest.script('/api/auth', Array.from({ length: 4 * routes.length }, () => ({ body: { data: profile('user', true) } })));
    const page = await open({ protectedStore: tokensInStore('acc-1', 'ref-1'), holdProtectedStoreReads: true });
    const held: Record<string, string> = {};
    for (const route of routes) {
      await page.goto(`${shipped.url}${route}`);
      await whileHeld(page);
      held[route] = await pageText(page);
      await answerStore(page);
      // Signed in, the overlay routes show nothing yet: the session's views come later.
      await expect
        .poll(async () => (await pageText(page)) !== '' || ['/', '/r'].includes(new URL(page.url()).pathname), { message: route })
        .toBe(true);
    }
    expect(held).toEqual(Object.fromEntries(routes.map((r) => [r, ''])));
    expect(await storeKeys(page)).toEqual(FOUR);
  });
});
