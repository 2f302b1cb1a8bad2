// The overlay is transparent: whatever window lies below shows through it. Over a white and
// over a black window (the page's own background standing for it), at the default and at the
// lowest window opacity and each caption alignment, the caption text of both bubble sides and
// the caption corner's controls read at a contrast of at least 4.5:1, measured from the pixels.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, openPage, serveExport, type RunningServer } from './harness';
import { lineContrasts, pixelAt } from './text-contrast';

let site: RunningServer;
let browser: Browser;

beforeAll(async () => {
  [site, browser] = await Promise.all([serveExport('e2e'), launchChromium()]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

const MICS = [{ id: 'usb-1', name: 'USB Microphone', device_type: 'capture', is_default: true }];
const LEAST = 4.5;
// The window opacity's default and the lowest that the settings allow.
const DEFAULT_OPACITY = 100;
const LOWEST_OPACITY = 45;

const TEXTS = {
  'left bubble speaker label': '[data-side="left"] [data-speaker-label]',
  'left bubble transcript': '[data-side="left"] [data-transcript]',
  'left bubble interpretation': '[data-side="left"] [data-interpretation]',
  'right bubble transcript': '[data-side="right"] [data-transcript]',
  'right bubble interpretation': '[data-side="right"] [data-interpretation]',
  'font size buttons': '[data-caption-corner] button',
  'font size': '[data-caption-corner] [data-font-size]',
  'opacity value': '[data-caption-corner] [data-opacity-value]',
};

/** A left caption (speaker 1, interpreted) and a right one, in the output language. */
async function showCaptions(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __e2eOverlay: { handle(source: string, text: string): void } };
    const output = document.querySelector('[data-overlay-captions]')!.getAttribute('data-output-lang');
    const send = (event: unknown) => w.__e2eOverlay.handle('mic', JSON.stringify(event));
    const history = [
      { contentIndex: 0, content: [{ text: 'Good morning, everyone, and welcome to the weekly meeting.' }] },
      { contentIndex: 1, content: [{ text: 'Let us begin with the numbers of the last quarter.' }] },
    ];
    send({ type: 'response.user_transcript.done', chat_history: history.slice(0, 1), speaker_num: 0 });
    send({ type: 'response.user_transcript.done', chat_history: history });
    send({ type: 'response.audio_transcript.done', content_index: 0, transcript: 'Bonjour à tous, bienvenue à la réunion.', translation_target: output });
    send({ type: 'response.audio_transcript.done', content_index: 1, transcript: 'Commençons par les chiffres du trimestre.', detected_language: output, translation_target: output });
  });
  await page.waitForSelector('[data-side="right"] [data-interpretation]');
  await page.waitForSelector('[data-side="left"] [data-interpretation]');
  // The interpretations type in; measure the finished lines.
  await page.waitForFunction(() => [...document.querySelectorAll('[data-interpretation]')].every((el) => el.textContent?.endsWith('.')));
}

const CASES = (['white', 'black'] as const).flatMap((background) =>
  [DEFAULT_OPACITY, LOWEST_OPACITY].flatMap((opacity) =>
    (['left', 'center', 'right'] as const).map((align) => [background, opacity, align] as const)));

describe('caption contrast over the window below', () => {
  it.each(CASES)('over a %s window at opacity %i, aligned %s, captions and corner controls read at 4.5:1', async (background, opacity, align) => {
    const { page, context } = await openPage(browser, {
      host: { replies: { list_audio_devices: { value: MICS } } },
      storage: { lc_speaker_setup_done: '1', lc_input_device_reminder_dismissed: 'true', lc_window_opacity: String(opacity), lc_caption_align: align },
    });
    await page.setViewportSize({ width: 1000, height: 470 });
    await page.goto(`${site.url}/e2e/overlay-session`);
    await page.waitForSelector('main[data-overlay-ready="1"]', { state: 'attached' });
    await page.waitForSelector('[data-control-bar]');
    // The window below, drawn behind everything the overlay draws.
    await page.evaluate((colour) => {
      const below = document.createElement('div');
      below.style.cssText = `position: fixed; inset: 0; z-index: -1; background: ${colour}`;
      document.body.append(below);
    }, background);
    await showCaptions(page);
    // Off the corner: hovered, its controls turn brighter than they rest.
    await page.mouse.move(500, 5);

    // The window below shows through the panel's empty part (within a few levels of rounding).
    const first = await page.locator('[data-caption-index]').first().boundingBox();
    const level = background === 'white' ? 255 : 0;
    const shown = await pixelAt(page, 4, first!.y - 8);
    expect(Math.max(...shown.map((c) => Math.abs(c - level)))).toBeLessThanOrEqual(8);

    const low: string[] = [];
    for (const [name, selector] of Object.entries(TEXTS)) {
      const lines = await lineContrasts(page, selector);
      if (lines.length === 0) low.push(`${name}: not drawn`);
      for (const l of lines) if (l.ratio < LEAST) low.push(`${name} line ${l.line}: ${l.ratio} (text ${l.text} on ${l.backing})`);
    }
    expect(low).toEqual([]);
    await context.close();
  });
});
