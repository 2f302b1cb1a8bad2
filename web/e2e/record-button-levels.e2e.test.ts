// The record button's level fills in a real browser while recording: the page asks for animation
// frames only while a fill eases towards a new level, and each fill's wave sways while the fill
// eases, then rests at the end of its swing; an empty fill's wave stops at once.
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

/**
 * Over the next `frames` frames: the page's own frame requests, and in how many of those frames
 * either wave had moved, which the compositor would have drawn.
 */
function over(page: Page, frames: number): Promise<{ requests: number; waveFrames: number }> {
  return page.evaluate((count) => new Promise<{ requests: number; waveFrames: number }>((resolve) => {
    const counter = (window as unknown as { __frames: { requests: number; real: (cb: () => void) => number } }).__frames;
    const waves = [...document.querySelectorAll('[data-level-wave]')];
    const where = () => waves.map((wave) => getComputedStyle(wave).transform).join();
    const start = counter.requests;
    let last = where();
    let waveFrames = 0;
    let left = count;
    const tick = () => {
      const now = where();
      if (now !== last) waveFrames++;
      last = now;
      if (--left > 0) counter.real(tick);
      else resolve({ requests: counter.requests - start, waveFrames });
    };
    counter.real(tick);
  }), frames);
}

/** Both waves rest: each a paused animation (or none, as an empty fill's). */
function wavesRest(page: Page): Promise<unknown> {
  return page.waitForFunction(() => [...document.querySelectorAll('[data-level-wave]')]
    .every((wave) => wave.getAnimations().every((a) => a.playState === 'paused')), undefined, { timeout: 15_000 });
}

function requestsSoFar(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { __frames: { requests: number } }).__frames.requests);
}

/**
 * What a fill shows: its share of the button's height on screen, its wave's play state, and
 * whether the wave stands at a turning point of its swing (7 % of its width to either side).
 */
function fillShown(page: Page, source: Source) {
  return page.evaluate((s) => {
    const button = document.querySelector<HTMLElement>('[data-record-button]')!;
    const inside = button.getBoundingClientRect().bottom - parseFloat(getComputedStyle(button).borderBottomWidth);
    const fill = document.querySelector<HTMLElement>(`[data-level-fill="${s}"]`)!;
    const wave = fill.querySelector<HTMLElement>('[data-level-wave]')!;
    const box = fill.getBoundingClientRect();
    const swing = new DOMMatrixReadOnly(getComputedStyle(wave).transform).m41 / wave.offsetWidth;
    return {
      transform: fill.style.transform,
      share: Math.round((100 * box.height) / button.clientHeight) / 100,
      restsOnBottom: Math.abs(box.bottom - inside) < 0.5,
      wave: wave.getAnimations().map((a) => a.playState).join(','),
      atTurn: Math.abs(Math.abs(swing) - 0.07) < 0.005,
    };
  }, source);
}

// A window of 90 frames: the old loop asked for one on each of them.
const WINDOW = 90;

describe('the record button while recording', () => {
  it('draws no frame while the levels are zero or steady, and eases each fill to a new level with its wave swaying, then rests', async () => {
    const page = await recordingOverlay();
    await over(page, 10);
    expect(await over(page, WINDOW)).toEqual({ requests: 0, waveFrames: 0 });
    for (const source of ['mic', 'desktop'] as const) {
      expect(await fillShown(page, source)).toEqual({ transform: 'scaleY(0)', share: 0, restsOnBottom: true, wave: 'paused', atTurn: true });
    }

    for (const [source, level] of [['mic', 0.4], ['desktop', 0.7], ['mic', 0]] as const) {
      const before = await requestsSoFar(page);
      await setLevel(page, source, level);
      // It eases there, a frame per step, not a jump, and its wave sways meanwhile.
      expect((await over(page, 5)).waveFrames).toBeGreaterThan(0);
      await page.waitForFunction(([s, t]) => (document.querySelector(`[data-level-fill="${s}"]`) as HTMLElement).style.transform === t,
        [source, `scaleY(${level})`] as const, { timeout: 15_000 });
      expect(await requestsSoFar(page) - before).toBeGreaterThan(5);
      // At its level, the wave ends its swing and rests there: nothing moves, nothing asks for frames.
      await wavesRest(page);
      expect(await over(page, WINDOW)).toEqual({ requests: 0, waveFrames: 0 });
      expect(await fillShown(page, source)).toMatchObject({ transform: `scaleY(${level})`, share: level, restsOnBottom: true, wave: 'paused' });
      if (level > 0) expect(await fillShown(page, source)).toMatchObject({ atTurn: true });
    }

    // The same level again, or one within the percent that the fill shows: nothing to draw.
    await setLevel(page, 'desktop', 0.7);
    await setLevel(page, 'desktop', 0.702);
    expect(await over(page, WINDOW)).toEqual({ requests: 0, waveFrames: 0 });
    expect(await fillShown(page, 'desktop')).toMatchObject({ transform: 'scaleY(0.7)', wave: 'paused' });

    // Recording ends: both fills go, and nothing asks for frames.
    await page.evaluate(() => (window as unknown as { __e2eOverlay: { set(change: object): void } }).__e2eOverlay.set({ isAudioRecording: false }));
    await page.waitForSelector('[data-level-fill]', { state: 'detached' });
    expect((await over(page, WINDOW)).requests).toBe(0);
  });
});
