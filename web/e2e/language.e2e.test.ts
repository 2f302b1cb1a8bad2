import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openPage, serveExport, type RunningServer } from './harness';

const STORAGE_KEY = 'vemora-landing-language';

let site: RunningServer;
let browser: Browser;

beforeAll(async () => {
  [site, browser] = await Promise.all([serveExport('e2e'), launchChromium()]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

describe('UI language', () => {
  it('follows a browser set to Japanese without storing it', async () => {
    const { page, context } = await openPage(browser, { locale: 'ja-JP' });
    await page.goto(`${site.url}/e2e/language`);
    await expect.poll(() => page.locator('h1').textContent()).toBe('権限が必要です');
    expect(await page.locator('main').getAttribute('data-language')).toBe('ja');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('ja');
    expect(await page.locator('p').textContent()).toBe(
      'Zoom は「USB $& Mic」を使用しています。通訳音声を送るには、会議アプリで「Vemora Virtual Mic」を選択してください。',
    );
    expect(await page.evaluate((key) => localStorage.getItem(key), STORAGE_KEY)).toBeNull();
    await context.close();
  });

  it('keeps Korean once chosen, across a reload, over the browser language', async () => {
    const { page, context } = await openPage(browser, { locale: 'ja-JP' });
    await page.goto(`${site.url}/e2e/language`);
    await expect.poll(() => page.locator('h1').textContent()).toBe('権限が必要です');

    await page.getByRole('button', { name: 'ko', exact: true }).click();
    await expect.poll(() => page.locator('h1').textContent()).toBe('권한이 필요합니다');
    // The document's language follows at once: screen readers and the CJK glyphs go by it.
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('ko');
    expect(await page.evaluate((key) => localStorage.getItem(key), STORAGE_KEY)).toBe('ko');

    await page.reload();
    await expect.poll(() => page.locator('h1').textContent()).toBe('권한이 필요합니다');
    expect(await page.locator('main').getAttribute('data-language')).toBe('ko');
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('ko');
    await context.close();
  });
});
