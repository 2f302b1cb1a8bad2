import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { googlePlayUrl, iosAppStoreUrl, supportEmail } from '../lib/i18n/texts/deployment';
import { exportDir, launchChromium, openPage, serveExport, type RunningServer } from './harness';

const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1';
const IPAD = 'Mozilla/5.0 (iPad; CPU OS 16_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.0 Mobile/15E148 Safari/604.1';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Mobile Safari/537.36';
const DESKTOP = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36';

// The ordinary browser's website: the full export, and 404.html for a path without a page.
let site: RunningServer;
let browser: Browser;

beforeAll(async () => {
  [site, browser] = await Promise.all([serveExport('e2e', { website: true }), launchChromium()]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

/** A context whose requests off the site never leave the machine: each is answered with a stub page and recorded. */
async function visitor(userAgent: string, options: { viewport?: { width: number; height: number } } = {}) {
  const context = await browser.newContext({ userAgent, locale: 'en-US', viewport: options.viewport });
  const elsewhere: string[] = [];
  await context.route(
    (url) => url.origin !== new URL(site.url).origin,
    (route) => {
      elsewhere.push(route.request().url());
      return route.fulfill({ status: 200, contentType: 'text/html', body: '<p data-stub>elsewhere</p>' });
    },
  );
  const page = await context.newPage();
  return { context, page, elsewhere };
}

describe('the download page', () => {
  it.each([
    { who: 'an iPhone', agent: IPHONE, query: '', store: iosAppStoreUrl },
    { who: 'an iPad', agent: IPAD, query: '', store: iosAppStoreUrl },
    { who: 'an Android phone', agent: ANDROID, query: '', store: googlePlayUrl },
    // The query wins over the user agent.
    { who: 'an iPhone', agent: IPHONE, query: '?platform=android', store: googlePlayUrl },
    { who: 'an Android phone', agent: ANDROID, query: '?platform=ios', store: iosAppStoreUrl },
    { who: 'a desktop', agent: DESKTOP, query: '?platform=ios', store: iosAppStoreUrl },
    { who: 'a desktop', agent: DESKTOP, query: '?platform=android', store: googlePlayUrl },
  ])('sends $who with "$query" to $store', async ({ agent, query, store }) => {
    const { context, page } = await visitor(agent);
    await page.goto(`${site.url}/download${query}`);
    await expect.poll(() => page.url()).toBe(store);
    // Replaced, not pushed: going back does not return to the redirect. The store page (unreachable
    // here) may still be swapping its renderer in: one more try once it has.
    await page.waitForLoadState().catch(() => {});
    await page.goBack().catch(async () => {
      await page.waitForLoadState().catch(() => {});
      await page.goBack();
    });
    expect(page.url()).toBe('about:blank');
    await context.close();
  });

  it('keeps a desktop browser on the page with both store links and the query hint', async () => {
    const { context, page, elsewhere } = await visitor(DESKTOP);
    await page.goto(`${site.url}/download?platform=windows`);
    await expect.poll(() => page.locator('[data-download-page] h1').textContent()).toBe('Taking you to the app store…');
    const ios = page.locator('a[data-store="ios"]');
    const android = page.locator('a[data-store="android"]');
    expect([await ios.textContent(), await ios.getAttribute('href')]).toEqual(['Download on the App Store', iosAppStoreUrl]);
    expect([await android.textContent(), await android.getAttribute('href')]).toEqual(['Get it on Google Play', googlePlayUrl]);
    const colours = await page.evaluate(() =>
      ['a[data-store="ios"]', 'a[data-store="android"]'].map((s) => {
        const style = getComputedStyle(document.querySelector(s)!);
        return [style.backgroundColor, style.color];
      }),
    );
    expect(colours).toEqual([
      ['rgb(17, 24, 39)', 'rgb(255, 255, 255)'],
      ['rgb(34, 197, 94)', 'rgb(7, 27, 12)'],
    ]);
    // The developer's hint is not in a release build.
    expect(await page.locator('[data-download-debug]').count()).toBe(0);
    expect(await page.locator('main').textContent()).not.toContain('Debug');
    expect(new URL(page.url()).pathname).toBe('/download');
    expect(elsewhere).toEqual([]);

    // A platform named later, in the same document, still redirects.
    await page.evaluate(() => (window as unknown as { next: { router: { push(p: string): void } } }).next.router.push('/download?platform=ios'));
    await expect.poll(() => page.url()).toBe(iosAppStoreUrl);
    await context.close();
  });

  it('ships a document without pre-rendered page content', () => {
    const html = readFileSync(join(exportDir('shipped'), 'download.html'), 'utf8');
    expect(html).not.toContain('Download on the App Store');
    expect(html).not.toContain('data-download-page');
  });
});

describe('the landing page', () => {
  let context: BrowserContext;
  let page: Page;
  beforeAll(async () => {
    ({ context, page } = await openPage(browser, { storage: { theme: 'dark' } }));
    await page.setViewportSize({ width: 1280, height: 800 });
  });
  afterAll(() => context?.close());

  const view = () => page.locator('[data-landing-page]').getAttribute('data-landing-view');

  it('shows the main view in the light theme, with its header, sections and footer', async () => {
    await page.goto(`${site.url}/landing`);
    await expect.poll(view).toBe('main');
    await expect.poll(() => page.locator('html').getAttribute('class')).toContain('light');
    expect(await page.locator('html').getAttribute('class')).not.toContain('dark');
    expect(await page.locator('h1').first().textContent()).toBe('Meetings without language barriers, with Vemora');
    // The main view's logo links nowhere.
    expect(await page.locator('a[data-landing-logo]').count()).toBe(0);
    const hrefs = (selector: string) => page.locator(selector).evaluateAll((links) => links.map((a) => a.getAttribute('href')));
    expect(await hrefs('a[data-landing-login], a[data-landing-signup], a[data-landing-hero-cta], a[data-landing-trial-cta]'))
      .toEqual(['/login', '/create-account', '/create-account', '/create-account']);
    expect(await hrefs('a[data-footer-terms], a[data-footer-privacy], a[data-footer-email]'))
      .toEqual(['/landing?tab=terms', '/landing?tab=privacy', `mailto:${supportEmail}`]);
    expect(await page.locator('[data-landing-mobile] a').textContent()).toBe('Open m.vemora.app →');
    expect(await page.locator('[data-landing-mobile] a').getAttribute('href')).toBe('https://m.vemora.app');
    const video = await page.locator('video[data-landing-demo]').evaluate((v: HTMLVideoElement) =>
      [v.getAttribute('src'), v.muted, v.loop, v.autoplay]);
    expect(video).toEqual(['/demo/demo_optimized.mp4', true, true, true]);
    // Line breaks inside a feature's description are kept.
    const description = page.locator('[data-landing-features] p.whitespace-pre-line').first();
    expect(await description.evaluate((p) => getComputedStyle(p).whiteSpace)).toBe('pre-line');
    expect(await description.evaluate((p: HTMLElement) => p.offsetHeight > parseFloat(getComputedStyle(p).lineHeight) * 1.5)).toBe(true);
  });

  it.each(['en', 'ja', 'vi'])('on a phone 390 px wide in %s keeps its header on one line, the language switcher clear of the logo', async (language) => {
    const phone = await openPage(browser, { storage: { 'vemora-landing-language': language } });
    await phone.page.setViewportSize({ width: 390, height: 844 });
    await phone.page.goto(`${site.url}/landing`);
    await phone.page.locator('[data-landing-signup]').waitFor();
    const header = await phone.page.evaluate(() => {
      const box = (sel: string) => document.querySelector(sel)!.getBoundingClientRect();
      const lines = (sel: string) => {
        const range = document.createRange();
        range.selectNodeContents(document.querySelector(sel)!);
        return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
      };
      const logo = box('[data-landing-logo]');
      const switcher = box('[data-language-switcher]');
      const signup = box('[data-landing-signup]');
      return {
        lines: [lines('[data-landing-login]'), lines('[data-landing-signup]')],
        gapAfterLogo: switcher.left - logo.right >= 8,
        inside: logo.left >= 0 && signup.right <= window.innerWidth,
      };
    });
    expect(header).toEqual({ lines: [1, 1], gapAfterLogo: true, inside: true });
    await phone.context.close();
  });

  it('keeps at most one answer of the FAQ open', async () => {
    await page.goto(`${site.url}/landing`);
    await expect.poll(view).toBe('main');
    const open = () => page.locator('[data-faq-item]').evaluateAll((items) => items.map((i) => i.getAttribute('data-open')).join(''));
    expect(await open()).toBe('000');
    await page.locator('[data-faq-item="1"] button').click();
    await expect.poll(open).toBe('100');
    expect(await page.locator('[data-faq-item="1"] p').textContent()).toContain('24 languages');
    await page.locator('[data-faq-item="3"] button').click();
    await expect.poll(open).toBe('001');
    await page.locator('[data-faq-item="3"] button').click();
    await expect.poll(open).toBe('000');
  });

  it('turns a typed share code to upper case and opens the viewer with it trimmed', async () => {
    await page.goto(`${site.url}/landing`);
    await expect.poll(view).toBe('main');
    const input = page.locator('[data-share-code-input]');
    const button = page.locator('[data-share-code-button]');
    expect(await input.getAttribute('placeholder')).toBe('Enter share code');
    expect(await button.isDisabled()).toBe(true);
    await input.pressSequentially('   ');
    expect(await button.isDisabled()).toBe(true);
    await input.fill('');
    await input.pressSequentially(' ab12cd ');
    await expect.poll(() => input.inputValue()).toBe(' AB12CD ');
    expect(await button.isDisabled()).toBe(false);
    await button.click();
    await expect.poll(() => new URL(page.url()).pathname).toBe('/share');
    expect(new URL(page.url()).search).toBe('?code=AB12CD');
  });

  it('holds at most ten characters of a share code', async () => {
    await page.goto(`${site.url}/landing`);
    await expect.poll(view).toBe('main');
    const input = page.locator('[data-share-code-input]');
    await input.pressSequentially('abcdefghijklm');
    await expect.poll(() => input.inputValue()).toBe('ABCDEFGHIJ');
    await input.press('Enter');
    await expect.poll(() => page.url()).toBe(`${site.url}/share?code=ABCDEFGHIJ`);
  });

  it.each([
    ['privacy', 'Privacy Policy for Vemora'],
    ['terms', 'Terms of Use for Vemora'],
    ['support', 'Vemora Support Center'],
    ['faq', null],
    ['PRIVACY', null],
  ])('?tab=%s shows %j', async (tab, heading) => {
    await page.goto(`${site.url}/landing?tab=${tab}`);
    if (heading === null) {
      await expect.poll(view).toBe('main');
      return;
    }
    await expect.poll(view).toBe(tab);
    expect(await page.locator('main h1').first().textContent()).toBe(heading);
    // The tabs' logo leads back to the main view.
    expect(await page.locator('a[data-landing-logo]').getAttribute('href')).toBe('/landing');
    expect(await page.locator('[data-landing-footer]').count()).toBe(1);
  });

  it('gives the privacy policy its sections and a table of contents that follows the reader', async () => {
    await page.goto(`${site.url}/landing?tab=privacy`);
    await expect.poll(view).toBe('privacy');
    const ids = await page.locator('article section').evaluateAll((s) => s.map((e) => e.id));
    expect(ids).toEqual([
      'introduction', 'information-we-collect', 'how-we-use', 'data-storage', 'third-party', 'data-sharing',
      'childrens-privacy', 'your-rights', 'international-transfers', 'changes', 'open-source', 'contact',
      'regional-info', 'data-breach', 'disclaimer',
    ]);
    expect(await page.locator('#childrens-privacy h2').textContent()).toBe("7. Children's Privacy");
    expect(await page.locator('[data-legal-toc] p').textContent()).toBe('Table of Contents');
    const active = () => page.locator('[data-toc-entry][data-active="1"]').getAttribute('data-toc-entry');
    await expect.poll(active).toBe('introduction');

    await page.locator('[data-toc-entry="childrens-privacy"]').click();
    // Smoothly scrolled until the section's top is at the viewport's top.
    await expect.poll(() => page.locator('#childrens-privacy').evaluate((e) => Math.abs(Math.round(e.getBoundingClientRect().top))))
      .toBeLessThan(30);
    await expect.poll(active).toBe('childrens-privacy');

    // Scrolling by hand moves the highlight too.
    await page.evaluate(() => document.getElementById('how-we-use')!.scrollIntoView({ block: 'start' }));
    await expect.poll(active).toBe('how-we-use');
  });

  it('gives the terms of use their sections', async () => {
    await page.goto(`${site.url}/landing?tab=terms`);
    await expect.poll(view).toBe('terms');
    const entries = await page.locator('[data-toc-entry]').evaluateAll((b) => b.map((e) => `${e.getAttribute('data-toc-entry')} ${e.textContent}`));
    expect(entries).toEqual([
      'introduction 1. Introduction and Acceptance', 'definitions 2. Definitions', 'account 3. Account Registration',
      'service-description 4. Service Description', 'usage-rules 5. Acceptable Use', 'prohibited 6. Prohibited Activities',
      'intellectual-property 7. Intellectual Property', 'third-party 8. Third-Party Services', 'payment 9. Payment and Billing',
      'termination 10. Termination', 'disclaimers 11. Disclaimers', 'limitation 12. Limitation of Liability',
      'indemnification 13. Indemnification', 'governing-law 14. Governing Law', 'changes 15. Changes to Terms',
      'contact 16. Contact Information',
    ]);
  });

  it('gives the support tab contact links to the support address', async () => {
    await page.goto(`${site.url}/landing?tab=support`);
    await expect.poll(view).toBe('support');
    const links = await page.locator('[data-support-contact], [data-support-contact-button]').evaluateAll((a) =>
      a.map((e) => new URL(e.getAttribute('href')!).pathname));
    expect(links).toEqual([supportEmail, supportEmail, supportEmail, supportEmail]);
    await expect.poll(() => page.locator('[data-support-system] dd').first().textContent()).toContain('Mozilla/5.0');
  });
});

describe('a route without a page', () => {
  it('gets the not-found page with status 404', async () => {
    const { page, context } = await openPage(browser);
    const response = await page.goto(`${site.url}/no-such-page`);
    expect(response?.status()).toBe(404);
    await expect.poll(() => page.locator('body').innerText()).toContain('This page could not be found.');
    expect(await page.locator('h1').textContent()).toBe('404');
    await context.close();
  });

  it('shows the not-found page after a client-side navigation there', async () => {
    const { page, context } = await openPage(browser);
    await page.goto(`${site.url}/landing`);
    await expect.poll(() => page.locator('[data-landing-page]').count()).toBe(1);
    await page.evaluate(() => (window as unknown as { next: { router: { push(p: string): void } } }).next.router.push('/missing/route'));
    await expect.poll(() => new URL(page.url()).pathname).toBe('/missing/route');
    await expect.poll(() => page.locator('body').innerText()).toContain('This page could not be found.');
    await context.close();
  });
});
