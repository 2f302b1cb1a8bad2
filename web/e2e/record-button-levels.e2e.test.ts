// The record button's level fills in a real browser while recording: the page asks for animation
// frames only while a fill eases towards a new level, and each fill rises to its level with its
// wave running, or lies empty with the wave paused.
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

// Counts the page's requests for an animation frame. The test keeps the real function for its own
// clock: a window of frames lasts as many frames on a busy machine as on a quiet one.
const COUNT_FRAME_REQUESTS = `(() => {
  const real = window.requestAnimationFrame.bind(window);
  window.__frames = { requests: 0, real };
  window.requestAnimationFrame = (callback) => {
    window.__frames.requests++;
    return real(callback);
  };
})();`;

type Source = 'mic' | 'desktop';

async function recordingOverlay(): Promise<Page> {
  const { page } = await openPage(browser, {
    host: true,
    storage: { lc_speaker_setup_done: '1', lc_input_device_reminder_dismissed: 'true' },
    initScript: COUNT_FRAME_REQUESTS,
  });
  await page.setViewportSize({ width: 900, height: 400 });
  await page.goto(`${site.url}/e2e/overlay-session`);
  await page.waitForSelector('main[data-overlay-ready="1"]', { state: 'attached' });
  await page.evaluate(() => (window as unknown as { __e2eOverlay: { set(change: object): void } }).__e2eOverlay.set({ isAudioRecording: true, isDataChannelReady: true }));
  await page.waitForSelector('[data-level-fill="desktop"]', { state: 'attached' });
  return page;
}

function setLevel(page: Page, source: Source, value: number): Promise<void> {
  return page.evaluate(([s, v]) => (window as unknown as { __e2eOverlay: { level(source: string, value: number): void } }).__e2eOverlay.level(s as string, v as number), [source, value] as const);
}

/** The page's own frame requests during the next `frames` frames. */
function requestsOver(page: Page, frames: number): Promise<number> {
  return page.evaluate((count) => new Promise<number>((resolve) => {
    const counter = (window as unknown as { __frames: { requests: number; real: (cb: () => void) => number } }).__frames;
    const start = counter.requests;
    let left = count;
    const tick = () => (--left > 0 ? counter.real(tick) : resolve(counter.requests - start));
    counter.real(tick);
  }), frames);
}

function requestsSoFar(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { __frames: { requests: number } }).__frames.requests);
}

/** What a fill shows: its share of the button's height on screen, and its wave's play state. */
function fillShown(page: Page, source: Source) {
  return page.evaluate((s) => {
    const button = document.querySelector<HTMLElement>('[data-record-button]')!;
    const inside = button.getBoundingClientRect().bottom - parseFloat(getComputedStyle(button).borderBottomWidth);
    const fill = document.querySelector<HTMLElement>(`[data-level-fill="${s}"]`)!;
    const wave = fill.querySelector('[data-level-wave]')!;
    const box = fill.getBoundingClientRect();
    return {
      transform: fill.style.transform,
      share: Math.round((100 * box.height) / button.clientHeight) / 100,
      restsOnBottom: Math.abs(box.bottom - inside) < 0.5,
      wave: wave.getAnimations().map((a) => a.playState).join(','),
    };
  }, source);
}

// A window of 90 frames: the old loop asked for one on each of them.
const WINDOW = 90;

describe('the record button while recording', () => {
  it('asks for no animation frame while the levels are zero or steady, and eases each fill to a new level, then stops', async () => {
    const page = await recordingOverlay();
    await requestsOver(page, 10);
    expect(await requestsOver(page, WINDOW)).toBe(0);
    for (const source of ['mic', 'desktop'] as const) {
      expect(await fillShown(page, source)).toEqual({ transform: 'scaleY(0)', share: 0, restsOnBottom: true, wave: 'paused' });
    }

    for (const [source, level] of [['mic', 0.4], ['desktop', 0.7], ['mic', 0]] as const) {
      const before = await requestsSoFar(page);
      await setLevel(page, source, level);
      await page.waitForFunction(([s, t]) => (document.querySelector(`[data-level-fill="${s}"]`) as HTMLElement).style.transform === t,
        [source, `scaleY(${level})`] as const, { timeout: 15_000 });
      // It eased there: a frame per step, not a jump.
      expect(await requestsSoFar(page) - before).toBeGreaterThan(5);
      expect(await requestsOver(page, WINDOW)).toBe(0);
      expect(await fillShown(page, source)).toEqual({ transform: `scaleY(${level})`, share: level, restsOnBottom: true, wave: level > 0 ? 'running' : 'paused' });
    }

    // The same level again, or one within the percent that the fill shows: nothing to draw.
    await setLevel(page, 'desktop', 0.7);
    await setLevel(page, 'desktop', 0.702);
    expect(await requestsOver(page, WINDOW)).toBe(0);
    expect(await fillShown(page, 'desktop')).toMatchObject({ transform: 'scaleY(0.7)', wave: 'running' });

    // Recording ends: both fills go, and nothing asks for frames.
    await page.evaluate(() => (window as unknown as { __e2eOverlay: { set(change: object): void } }).__e2eOverlay.set({ isAudioRecording: false }));
    await page.waitForSelector('[data-level-fill]', { state: 'detached' });
    expect(await requestsOver(page, WINDOW)).toBe(0);
  });
});
