// Remote texts in the caption panel of a real browser: markup in a transcript, an
// interpretation or a speaker's segment shows as the characters it is made of and runs nothing.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openPage, serveExport, type RunningServer } from './harness';

let site: RunningServer;
let browser: Browser;

beforeAll(async () => {
  [site, browser] = await Promise.all([serveExport('e2e'), launchChromium()]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

const ORIGINAL = '<script>window.__ran = "script"</script><img src=x onerror="window.__ran=\'img\'">';
const INTERPRETATION = '<svg onload="window.__ran=\'svg\'"></svg><a href="javascript:window.__ran=1">link</a>&amp;';

describe('caption panel', () => {
  it('shows markup in remote texts literally and runs none of it', async () => {
    const { page, context } = await openPage(browser);
    const dialogs: string[] = [];
    page.on('dialog', (d) => {
      dialogs.push(d.message());
      void d.dismiss();
    });
    await page.goto(`${site.url}/e2e/captions`);
    await page.waitForSelector('body[data-captions-ready="1"]');

    await page.evaluate(([original, interpretation]) => {
      const send = (event: unknown) => window.__e2eCaptions!.handle('mic', JSON.stringify(event));
      send({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: 0, content: [{ text: 'first' }] }] });
      send({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: 1, content: [{ text: original }] }], speaker_num: 0 });
      send({ type: 'response.audio_transcript.done', content_index: 1, transcript: interpretation, translation_target: 'ko' });
    }, [ORIGINAL, INTERPRETATION] as const);

    const bubble = page.locator('[data-caption-index="1"]');
    await expect.poll(() => bubble.locator('[data-interpretation]').textContent()).toBe(INTERPRETATION);
    expect(await bubble.locator('[data-transcript]').textContent()).toBe(ORIGINAL);
    expect(await bubble.locator('[data-speaker-label]').textContent()).toBe('Speaker 1');
    expect(await page.locator('[data-overlay-captions] :is(script, img, svg:not([data-source-icon]), a)').count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __ran?: unknown }).__ran)).toBeUndefined();
    expect(dialogs).toEqual([]);
    await context.close();
  });
});
