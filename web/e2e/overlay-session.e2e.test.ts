// The docked overlay (caption panel above the control bar) in a real browser, at the window
// sizes and page zooms the overlay allows: what the user can see and click.
import type { Browser, Page } from 'playwright-core';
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

const MICS = [{ id: 'usb-1', name: 'USB Microphone', device_type: 'capture', is_default: true }];

interface Opened {
  page: Page;
  close(): Promise<void>;
}

/**
 * A window of `width` × `height` logical pixels at page zoom `zoom`: the page then lays out
 * on width / zoom × height / zoom CSS pixels, as in the host's web view.
 */
async function openOverlay(width: number, height: number, zoom = 1, storage: Record<string, string> = {}, query = ''): Promise<Opened> {
  const { page, context } = await openPage(browser, {
    host: { replies: { list_audio_devices: { value: MICS } } },
    // Past the first start: the interpreter setup does not cover the page.
    storage: { lc_zoom_level: String(Math.round(zoom * 100)), lc_speaker_setup_done: '1', ...storage },
  });
  await page.setViewportSize({ width: Math.round(width / zoom), height: Math.round(height / zoom) });
  await page.goto(`${site.url}/e2e/overlay-session${query}`);
  await page.waitForSelector('main[data-overlay-ready="1"]', { state: 'attached' });
  await page.waitForSelector('[data-control-bar]');
  return { page, close: () => context.close() };
}

async function addCaptions(page: Page, count: number): Promise<void> {
  await page.evaluate((n) => {
    const w = window as unknown as { __e2eOverlay: { handle(source: string, text: string): void } };
    const history = [];
    for (let i = 0; i < n; i++) {
      history.push({ contentIndex: i, content: [{ text: `Caption ${i}: a sentence long enough to wrap onto a second line in a narrow window, ending here.` }] });
      w.__e2eOverlay.handle('mic', JSON.stringify({ type: 'response.user_transcript.done', chat_history: [...history] }));
    }
  }, count);
  await page.waitForSelector(`[data-caption-index="${count - 1}"]`);
}

/** The last line box of the newest caption, the bar's top, and what the user sees at that line. */
function lastLineAgainstBar(page: Page) {
  return page.evaluate(() => {
    const bubbles = document.querySelectorAll('[data-caption-index]');
    const text = bubbles[bubbles.length - 1].querySelector('[data-transcript]')!;
    const range = document.createRange();
    range.selectNodeContents(text);
    const rects = range.getClientRects();
    const line = rects[rects.length - 1];
    const bar = document.querySelector('[data-control-bar]')!.getBoundingClientRect();
    const hit = document.elementFromPoint(line.left + Math.min(4, line.width / 2), line.top + line.height / 2);
    return { lineBottom: line.bottom, barTop: bar.top, visible: !!hit && text.contains(hit) };
  });
}

/** Every control of the bar lies inside the window and is what a click at its centre reaches. */
function barControlsReachable(page: Page) {
  return page.evaluate(() => {
    const bad: string[] = [];
    for (const el of document.querySelectorAll<HTMLElement>('[data-control-bar] button')) {
      const r = el.getBoundingClientRect();
      const name = el.getAttribute('aria-label') ?? el.textContent ?? '?';
      if (r.left < 0 || r.right > window.innerWidth || r.top < 0 || r.bottom > window.innerHeight) {
        bad.push(`${name} outside the window`);
        continue;
      }
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      if (!hit || !el.contains(hit)) bad.push(`${name} covered`);
    }
    return bad;
  });
}

async function settle(page: Page): Promise<void> {
  // two frames: the bar's compaction and the panel's follow jump run after layout
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

describe('docked overlay layout', () => {
  const sizes = [
    [400, 270, 1],
    [600, 470, 1],
    [1000, 470, 1],
    [600, 470, 1.2],
    [400, 270, 0.7],
    [400, 470, 1.2],
    [1000, 600, 1.2],
  ] as const;
  // The signed-in overlay's bar also holds the document area: title field, history, new document.
  it.each([...sizes.map((s) => [...s, 'settings button only'] as const), ...sizes.map((s) => [...s, 'document area'] as const)])(
    'at %i × %i, zoom %d, %s: the newest caption ends above the bar, whose controls are all in reach', async (width, height, zoom, bar) => {
    // the input reminder, a bubble over the bar, closed in an earlier run
    const { page, close } = await openOverlay(width, height, zoom, { lc_input_device_reminder_dismissed: 'true' },
      bar === 'document area' ? '?document' : '');
    if (bar === 'document area') await page.waitForSelector('[data-control-bar] [data-title-field]');
    await addCaptions(page, 12);
    await expect.poll(async () => {
      await settle(page);
      const m = await lastLineAgainstBar(page);
      return m.lineBottom <= m.barTop && m.visible;
    }).toBe(true);
    expect(await barControlsReachable(page)).toEqual([]);
    await close();
  });

  it('keeps the window dots and the corner controls clear of the captions, the opacity number whole', async () => {
    const { page, close } = await openOverlay(400, 270);
    await addCaptions(page, 12);
    await settle(page);
    const m = await page.evaluate(() => {
      const scroll = document.querySelector('[data-caption-scroll]')!.getBoundingClientRect();
      const dots = document.querySelector('[data-window-dots]')!.getBoundingClientRect();
      const corner = document.querySelector('[data-caption-corner]')!.getBoundingClientRect();
      const value = document.querySelector<HTMLElement>('[data-opacity-value]')!;
      const box = value.getBoundingClientRect();
      return {
        scrollTop: scroll.top, dotsBottom: dots.bottom, cornerBottom: corner.bottom,
        valueText: value.textContent, valueWhole: value.scrollWidth <= value.clientWidth && box.right <= window.innerWidth,
      };
    });
    expect(m.scrollTop).toBeGreaterThanOrEqual(m.dotsBottom);
    expect(m.scrollTop).toBeGreaterThanOrEqual(m.cornerBottom);
    expect(m.valueText).toBe('100');
    expect(m.valueWhole).toBe(true);
    await close();
  });

  it('fades the bar with the captions at the stored window opacity', async () => {
    const { page, close } = await openOverlay(1000, 470, 1, { lc_window_opacity: '50' });
    const effective = await page.evaluate(() => {
      const opacityOf = (el: Element | null) => {
        let o = 1;
        for (; el; el = el.parentElement) o *= Number(getComputedStyle(el).opacity);
        return o;
      };
      return { bar: opacityOf(document.querySelector('[data-control-bar]')), captions: opacityOf(document.querySelector('[data-caption-scroll]')) };
    });
    expect(effective).toEqual({ bar: 0.5, captions: 0.5 });
    await close();
  });

  it.each([[400, 270], [1000, 470]])('at %i × %i shows the input reminder whole, and its close button takes the click', async (width, height) => {
    const { page, close } = await openOverlay(width, height);
    const reminder = page.locator('[data-input-reminder]');
    await reminder.waitFor({ state: 'visible' });
    await settle(page);
    const m = await page.evaluate(() => {
      const el = document.querySelector('[data-input-reminder]')!;
      const r = el.getBoundingClientRect();
      const button = el.querySelector('button')!;
      const b = button.getBoundingClientRect();
      const hit = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
      // inside the rounded corners
      const corners = [[r.left + 10, r.top + 10], [r.right - 10, r.top + 10], [r.left + 10, r.bottom - 10], [r.right - 10, r.bottom - 10]];
      return {
        inside: r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth && r.bottom <= window.innerHeight,
        uncovered: corners.every(([x, y]) => el.contains(document.elementFromPoint(x, y))),
        closeReached: !!hit && button.contains(hit),
        shownMark: sessionStorage.getItem('lc_input_device_reminder_shown'),
      };
    });
    expect(m).toEqual({ inside: true, uncovered: true, closeReached: true, shownMark: 'true' });
    await page.locator('[data-input-reminder] button').click();
    await reminder.waitFor({ state: 'detached' });
    await close();
  });
});
