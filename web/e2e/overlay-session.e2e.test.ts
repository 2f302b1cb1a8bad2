// The docked overlay (caption panel above the control bar) in a real browser, at the window
// sizes and page zooms the overlay allows and in each UI language: what the user can see and
// click, with the input reminder, the settings panel and the fullscreen view.
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { uiTexts } from '../lib/i18n/ui-texts';
import { launchChromium, openPage, serveExport, type RunningServer } from './harness';
import { boxOf, inside, loneSeparators } from './layout-measures';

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
      history.push({ contentIndex: i, content: [{ text: `Caption ${i}: a sentence long enough to wrap onto a second line in a narrow window, then a second one that makes it wrap in a wide window too, and a third one, so that the last two lines of the newest caption are what a reader follows, ending here.` }] });
      w.__e2eOverlay.handle('mic', JSON.stringify({ type: 'response.user_transcript.done', chat_history: [...history] }));
    }
  }, count);
  await page.waitForSelector(`[data-caption-index="${count - 1}"]`);
}

/**
 * What the reader misses of the newest caption's last two lines: a line cut by the top of the
 * caption list, one under the bar, or one that something else covers.
 */
function lastTwoLinesHidden(page: Page) {
  return page.evaluate(() => {
    const bubbles = document.querySelectorAll('[data-caption-index]');
    const text = bubbles[bubbles.length - 1].querySelector('[data-transcript]')!;
    const range = document.createRange();
    range.selectNodeContents(text);
    const lines = new Map<number, DOMRect>();
    for (const r of range.getClientRects()) if (r.width > 0) lines.set(Math.round(r.top), r);
    const list = document.querySelector('[data-caption-scroll]')!.getBoundingClientRect();
    const barTop = document.querySelector('[data-control-bar]')!.getBoundingClientRect().top;
    const problems: string[] = lines.size < 2 ? [`the caption has ${lines.size} line(s)`] : [];
    [...lines.values()].slice(-2).forEach((line, i) => {
      const name = i === 0 ? 'last but one line' : 'last line';
      if (line.top < list.top - 0.5) problems.push(`${name} cut by the list's top`);
      if (line.bottom > Math.min(list.bottom, barTop) + 0.5) problems.push(`${name} under the bar`);
      const y = line.top + line.height / 2;
      for (const x of [line.left + Math.min(4, line.width / 2), line.right - Math.min(4, line.width / 2)]) {
        const hit = document.elementFromPoint(x, y);
        if (!hit || !text.contains(hit)) problems.push(`${name} covered at x=${Math.round(x)}`);
      }
    });
    return problems;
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

/** Steps the page zoom with the keyboard, as the user does, until it is `zoom`. */
async function zoomTo(page: Page, zoom: number): Promise<void> {
  const level = () => page.evaluate(() => Math.round(Number((window as unknown as { __lc_zoom?: number }).__lc_zoom ?? 1) * 100));
  const target = Math.round(zoom * 100);
  for (let now = await level(); now !== target; now = await level()) {
    await page.keyboard.press(now < target ? 'Control+Equal' : 'Control+Minus');
    await expect.poll(level).not.toBe(now);
  }
}

describe('docked overlay layout', () => {
  // Window sizes (logical pixels) and page zooms the overlay allows, from its minimum up.
  const sizes = [
    [400, 270, 1],
    [600, 470, 1],
    [1000, 470, 1],
    [600, 470, 1.2],
    [400, 270, 0.7],
    [400, 470, 1.2],
    [1000, 600, 1.2],
  ] as const;
  // One page per UI language; between rows the window is resized and the zoom stepped. The
  // signed-in overlay's bar also holds the document area: title field, history, new document.
  it.each(['en', 'ko', 'ja', 'zh', 'vi'])('in %s the newest caption shows its last two lines above the bar, whose controls are all in reach, at every size', async (language) => {
    // the input reminder, a bubble over the captions, closed in an earlier run
    const { page, close } = await openOverlay(sizes[0][0], sizes[0][1], 1,
      { lc_input_device_reminder_dismissed: 'true', 'vemora-landing-language': language });
    await addCaptions(page, 12);
    for (const bar of ['settings button only', 'document area'] as const) {
      await page.evaluate((shown) => (window as unknown as { __e2eOverlay: { documentArea(s: boolean): void } }).__e2eOverlay.documentArea(shown), bar === 'document area');
      if (bar === 'document area') await page.waitForSelector('[data-control-bar] [data-title-field]');
      for (const [width, height, zoom] of sizes) {
        await zoomTo(page, zoom);
        await page.setViewportSize({ width: Math.round(width / zoom), height: Math.round(height / zoom) });
        const row = `${width} × ${height}, zoom ${zoom}, ${bar}`;
        await expect.poll(async () => {
          await settle(page);
          return { row, captions: await lastTwoLinesHidden(page), bar: await barControlsReachable(page), separators: await loneSeparators(page) };
        }).toEqual({ row, captions: [], bar: [], separators: [] });
      }
    }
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

  // The window opacity fades the backings, not the text: faded text over a white window below
  // would be white on white (the contrast itself is measured from pixels elsewhere).
  it('fades the backings of the bar and the captions at the stored window opacity, never their text', async () => {
    const seen: Record<string, unknown> = {};
    for (const opacity of ['100', '45']) {
      const { page, close } = await openOverlay(1000, 470, 1, { lc_window_opacity: opacity });
      await addCaptions(page, 1);
      seen[opacity] = await page.evaluate(() => {
        const opacityOf = (el: Element | null) => {
          let o = 1;
          for (; el; el = el.parentElement) o *= Number(getComputedStyle(el).opacity);
          return o;
        };
        const alphaOf = (el: Element) => {
          const parts = getComputedStyle(el).backgroundColor.match(/[\d.]+/g)!.map(Number);
          return parts.length > 3 ? parts[3] : 1;
        };
        const bar = document.querySelector('[data-control-bar]')!;
        const bubble = document.querySelector('[data-caption-bubble]')!;
        return { bar: alphaOf(bar), bubble: alphaOf(bubble), text: [opacityOf(bar), opacityOf(bubble.querySelector('[data-transcript]'))] };
      });
      await close();
    }
    const [full, least] = [seen['100'], seen['45']] as Array<{ bar: number; bubble: number; text: number[] }>;
    expect(least.bar).toBeLessThan(full.bar);
    expect(least.bubble).toBeLessThan(full.bubble);
    expect([full.text, least.text]).toEqual([[1, 1], [1, 1]]);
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

type E2eWindow = { __e2eOverlay: { set(change: Record<string, unknown>): void } };

/** Points of the element, its centre and just inside its corners, that something else takes. */
function coveredPoints(page: Page, selector: string) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel)!;
    const r = el.getBoundingClientRect();
    const points = [[r.left + r.width / 2, r.top + r.height / 2], [r.left + 4, r.top + 4], [r.right - 4, r.top + 4], [r.left + 4, r.bottom - 4], [r.right - 4, r.bottom - 4]];
    return points.filter(([x, y]) => !el.contains(document.elementFromPoint(x, y))).map(([x, y]) => `${Math.round(x)},${Math.round(y)}`);
  }, selector);
}

/** Whether the centre of the input reminder is still the reminder, i.e. nothing lies above it there. */
function reminderOnTop(page: Page) {
  return page.evaluate(() => {
    const el = document.querySelector('[data-input-reminder]')!;
    const r = el.getBoundingClientRect();
    return el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
  });
}

describe('the input reminder', () => {
  // In the wider window the History pop-over opens over the bubble itself.
  it.each([[400, 270, false], [1000, 470, true]])('at %i × %i stays clear of the bar, steps aside for the reconnection badge, and lies under the pop-overs and dialogs', async (width, height, historyOverBubble) => {
    const { page, close } = await openOverlay(width, height, 1, {}, '?document');
    await page.locator('[data-input-reminder]').waitFor({ state: 'visible' });
    await expect.poll(() => barControlsReachable(page)).toEqual([]);
    // The reconnection badge takes its place: the bubble steps aside until the badge goes.
    const phase = (reconnectPhase: string) => page.evaluate((p) => (window as unknown as E2eWindow).__e2eOverlay.set({ reconnectPhase: p }), reconnectPhase);
    await phase('waiting');
    await page.waitForSelector('[data-reconnect-badge]');
    await page.locator('[data-input-reminder]').waitFor({ state: 'detached' });
    await expect.poll(async () => ({ badge: await coveredPoints(page, '[data-reconnect-badge]'), bar: await barControlsReachable(page) }))
      .toEqual({ badge: [], bar: [] });
    await phase('idle');
    await page.locator('[data-input-reminder]').waitFor({ state: 'visible' });

    // A dialog of the bar: the new-document question.
    await page.locator('[data-new-doc]').click();
    await page.getByRole('dialog').waitFor();
    expect(await reminderOnTop(page)).toBe(false);
    await page.keyboard.press('Escape');
    await page.getByRole('dialog').waitFor({ state: 'detached' });
    expect(await reminderOnTop(page)).toBe(true);

    // History opens where the bubble lies; a click on a row there reaches the row and opens its document.
    await page.locator('[data-doc-list-button]').click();
    const row = page.locator('[data-doc-row="7"] button').first();
    await row.waitFor();
    const at = await page.evaluate(() => {
      const button = document.querySelector('[data-doc-row="7"] button')!;
      const r = button.getBoundingClientRect();
      const bubble = document.querySelector('[data-input-reminder]')!.getBoundingClientRect();
      const overlaps = r.left < bubble.right && bubble.left < r.right && r.top < bubble.bottom && bubble.top < r.bottom;
      const x = overlaps ? (Math.max(r.left, bubble.left) + Math.min(r.right, bubble.right)) / 2 : r.left + r.width / 2;
      const y = overlaps ? (Math.max(r.top, bubble.top) + Math.min(r.bottom, bubble.bottom)) / 2 : r.top + r.height / 2;
      return { x, y, overlaps, reached: button.contains(document.elementFromPoint(x, y)) };
    });
    expect(at.reached).toBe(true);
    if (historyOverBubble) expect(at.overlaps).toBe(true);
    await page.mouse.click(at.x, at.y);
    await page.waitForURL(/[?&]doc_num=7/);
    await close();
  });

  it('lies under the settings panel', async () => {
    const { page, close } = await openOverlay(1000, 470, 1, {}, '?document');
    await page.locator('[data-input-reminder]').waitFor({ state: 'visible' });
    await page.locator('[data-settings-button]').click();
    await page.locator('[data-settings-panel]').waitFor();
    expect(await reminderOnTop(page)).toBe(false);
    await close();
  });
});

describe('settings panel in the smallest window', () => {
  // Every control of the display and audio settings inside the panel, and no label broken
  // over lines, at 400 × 270 in each UI language.
  it.each(['en', 'ko', 'ja', 'zh', 'vi'])('in %s keeps the display and audio controls whole and inside the panel', async (language) => {
    const { page, close } = await openOverlay(400, 270, 1, { lc_input_device_reminder_dismissed: 'true', 'vemora-landing-language': language });
    await page.locator('[data-settings-button]').click();
    for (const category of ['display', 'audio']) {
      await page.locator(`[data-settings-category="${category}"]`).click();
      await page.locator(`[data-settings-${category}]`).waitFor();
      const problems = await page.evaluate((cat) => {
        const section = document.querySelector(`[data-settings-${cat}]`)!.closest('section')!.getBoundingClientRect();
        const bad: string[] = [];
        for (const el of document.querySelectorAll<HTMLElement>(`[data-settings-${cat}] :is(button, input, span)`)) {
          const r = el.getBoundingClientRect();
          if (r.width === 0) continue;
          const name = el.getAttribute('aria-label') || el.textContent || el.tagName;
          if (r.left < section.left - 0.5 || r.right > section.right + 0.5) bad.push(`${name} outside the panel`);
          if (el.tagName === 'BUTTON' && el.textContent) {
            const range = document.createRange();
            range.selectNodeContents(el);
            const tops = new Set([...range.getClientRects()].map((q) => Math.round(q.top)));
            if (tops.size > 1) bad.push(`${name} on ${tops.size} lines`);
          }
        }
        return bad;
      }, category);
      expect({ category, problems }).toEqual({ category, problems: [] });
    }
    await close();
  });
});

describe('the settings panel\'s categories', () => {
  /** What the column does not show whole: a scrollbar across it, a label beyond its button's padding, a category out of sight. */
  const columnProblems = (page: Page, allInSight: boolean) => page.evaluate((whole) => {
    const buttons = [...document.querySelectorAll<HTMLElement>('[data-settings-category]')];
    const column = buttons[0].parentElement!;
    const seen = column.getBoundingClientRect();
    const bad: string[] = [];
    if (column.scrollWidth > column.clientWidth) bad.push(`the column scrolls sideways by ${column.scrollWidth - column.clientWidth} px`);
    for (const button of buttons) {
      const name = button.getAttribute('data-settings-category');
      const r = button.getBoundingClientRect();
      const style = getComputedStyle(button);
      const [left, right] = [r.left + parseFloat(style.paddingLeft), r.right - parseFloat(style.paddingRight)];
      const range = document.createRange();
      range.selectNodeContents(button.firstChild!);
      for (const line of range.getClientRects()) {
        if (line.width > 0 && (line.left < left - 0.5 || line.right > right + 0.5)) bad.push(`${name}: "${button.textContent}" beyond its padding`);
      }
      if (whole && (r.top < seen.top - 0.5 || r.bottom > seen.bottom + 0.5)) bad.push(`${name} out of sight`);
    }
    return bad;
  }, allInSight);

  // The default window, 1000 × 470, shows all ten; the smallest scrolls them, but never sideways.
  it.each(['en', 'ko', 'ja', 'zh', 'vi'])('in %s fit the column: no sideways scrollbar, every label inside its button, all in sight at the default size', async (language) => {
    const { page, close } = await openOverlay(1000, 470, 1, { lc_input_device_reminder_dismissed: 'true', 'vemora-landing-language': language });
    await page.locator('[data-settings-button]').click();
    await page.locator('[data-settings-panel]').waitFor();
    // the open category is drawn in a heavier weight
    for (const category of ['interpretation', 'support']) {
      await page.locator(`[data-settings-category="${category}"]`).click();
      expect({ category, problems: await columnProblems(page, true) }).toEqual({ category, problems: [] });
    }
    await page.setViewportSize({ width: 400, height: 270 });
    await settle(page);
    expect(await columnProblems(page, false)).toEqual([]);
    await close();
  });
});

describe('fullscreen view', () => {
  const enterFullscreen = async (page: Page, ratio = 0.65) => {
    await page.evaluate((r) => (window as unknown as E2eWindow).__e2eOverlay.set({ settings: { isFullscreenMode: true, fullscreenSplitRatio: r } }), ratio);
    await page.waitForSelector('[data-caption-pane] [data-control-bar]');
  };

  // The bar sits in the caption pane beside the mirror and compacts to it; at 900 px the pane
  // has its least width, 323 px.
  it.each(['en', 'vi'])('in %s keeps every control of the bar inside the caption pane, and no separator ends a row', async (language) => {
    const { page, close } = await openOverlay(1920, 1080, 1, { lc_input_device_reminder_dismissed: 'true', 'vemora-landing-language': language }, '?document');
    await enterFullscreen(page);
    for (const [width, height] of [[1920, 1080], [1280, 800], [1000, 600], [900, 600]] as const) {
      await page.setViewportSize({ width, height });
      const row = `${width} × ${height}`;
      await expect.poll(async () => {
        await settle(page);
        return page.evaluate((r) => {
          const pane = document.querySelector('[data-caption-pane]')!.getBoundingClientRect();
          const bad: string[] = [];
          for (const el of document.querySelectorAll<HTMLElement>('[data-control-bar] button')) {
            const b = el.getBoundingClientRect();
            const name = el.getAttribute('aria-label') ?? el.textContent ?? '?';
            if (b.left < pane.left || b.right > pane.right || b.top < pane.top || b.bottom > pane.bottom) bad.push(`${name} outside the pane`);
            else if (!el.contains(document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2))) bad.push(`${name} covered`);
          }
          return { row: r, bad };
        }, row).then(async (seen) => ({ ...seen, separators: await loneSeparators(page) }));
      }).toEqual({ row, bad: [], separators: [] });
    }
    await close();
  });

  // The pop-overs of the bar open over the captions, never across the divider onto the mirror.
  it.each([[1920, 1080, 0.65], [1000, 600, 0.9]])('at %i × %i with the split at %d the bar\'s pop-overs stay inside the caption pane', async (width, height, ratio) => {
    const { page, close } = await openOverlay(width, height, 1, { lc_input_device_reminder_dismissed: 'true' }, '?document');
    await enterFullscreen(page, ratio);
    await settle(page);
    const pane = await boxOf(page, '[data-caption-pane]');
    const EDGE = 8;
    const within = { ...pane, left: pane.left + EDGE - 0.5, right: pane.right - EDGE + 0.5 };
    for (const [opener, popover] of [
      ['[data-doc-list-button]', '[data-doc-history]'],
      ['[data-mic-picker]', '[data-mic-popover]'],
      ['[data-lang-picker="input"]', '[data-lang-list="input"]'],
      ['[data-lang-picker="output"]', '[data-lang-list="output"]'],
    ] as const) {
      await page.locator(`[data-control-bar] ${opener}`).click();
      await page.locator(popover).waitFor();
      // Radix places its content a frame after it mounts.
      await expect.poll(async () => ({ opener, inside: inside(await boxOf(page, popover), within) })).toEqual({ opener, inside: true });
      await page.keyboard.press('Escape');
      await page.locator(popover).waitFor({ state: 'detached' });
    }
    await close();
  });
});

describe('caption alignment', () => {
  const chooseAlign = async (page: Page, align: string) => {
    await page.locator('[data-settings-button]').click();
    await page.locator('[data-settings-category="display"]').click();
    await page.locator(`[data-align-option="${align}"]`).click();
    await page.keyboard.press('Escape');
    await page.locator('[data-settings-panel]').waitFor({ state: 'detached' });
  };

  it('docked, the setting says where it applies; in fullscreen it puts the captions at the pane\'s left, centre or right', async () => {
    const { page, close } = await openOverlay(1920, 1080, 1, { lc_input_device_reminder_dismissed: 'true' }, '?document');
    await page.locator('[data-settings-button]').click();
    await page.locator('[data-settings-category="display"]').click();
    expect(await page.locator('[data-settings-display] [data-align-note]').textContent()).toBe(uiTexts.en.ovCaptionAlignTip);
    await page.keyboard.press('Escape');

    // A caption pane wider than the captions, so that there is room to place them.
    await page.evaluate(() => (window as unknown as E2eWindow).__e2eOverlay.set({ settings: { isFullscreenMode: true, fullscreenSplitRatio: 0.4 } }));
    await page.waitForSelector('[data-caption-pane] [data-overlay-captions]');
    // Where the captions lie in their pane, from the gaps on either side.
    const placement = () => page.evaluate(() => {
      const pane = document.querySelector('[data-caption-pane]')!.getBoundingClientRect();
      const panel = document.querySelector('[data-overlay-captions]')!.getBoundingClientRect();
      const [left, right] = [panel.left - pane.left, pane.right - panel.right];
      const at = Math.abs(left) < 1 && right > 1 ? 'left' : Math.abs(right) < 1 && left > 1 ? 'right' : Math.abs(left - right) < 1 && left > 1 ? 'center' : 'elsewhere';
      return `${at}, ${Math.round(panel.width)} px wide`;
    });
    for (const align of ['right', 'center', 'left']) {
      await chooseAlign(page, align);
      await expect.poll(placement).toBe(`${align}, 700 px wide`);
    }
    // A pane narrower than the captions' width: whatever the alignment, they keep to the pane.
    await page.evaluate(() => (window as unknown as E2eWindow).__e2eOverlay.set({ settings: { fullscreenSplitRatio: 0.65 } }));
    const inPane = () => page.evaluate(() => {
      const pane = document.querySelector('[data-caption-pane]')!.getBoundingClientRect();
      const panel = document.querySelector('[data-overlay-captions]')!.getBoundingClientRect();
      return panel.left >= pane.left - 0.5 && panel.right <= pane.right + 0.5;
    });
    for (const align of ['right', 'left']) {
      await chooseAlign(page, align);
      expect({ align, inPane: await inPane() }).toEqual({ align, inPane: true });
    }
    await page.locator('[data-settings-button]').click();
    await page.locator('[data-settings-category="display"]').click();
    expect(await page.locator('[data-settings-display] [data-align-note]').count()).toBe(0);
    await close();
  });
});
