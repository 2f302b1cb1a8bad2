// What a user sees of a layout, measured from the drawn boxes: the rows a bar's controls take,
// separators that end a row, and boxes that leave or overlap the box they belong in. Each returns
// what is wrong in words, so that a failed test says which control and where.
import type { Page } from 'playwright-core';

export interface Box {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

export function boxOf(page: Page, selector: string): Promise<Box> {
  return page.locator(selector).first().evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });
}

/** `inner` lies wholly inside `outer` (half a pixel of rounding allowed). */
export function inside(inner: Box, outer: Box): boolean {
  return inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
}

/**
 * The rows the drawn controls of the bar take: controls whose vertical extents overlap share a
 * row (the record button, two lines high, joins the two lines beside it into one).
 */
export function barRows(page: Page, bar = '[data-control-bar]'): Promise<number> {
  return page.evaluate((selector) => {
    const spans = [...document.querySelectorAll(`${selector} :is(button, input)`)]
      .map((el) => el.getBoundingClientRect())
      .filter((r) => r.width > 0 && r.height > 0)
      .map((r) => [r.top, r.bottom])
      .sort((a, b) => a[0] - b[0]);
    let rows = 0;
    let end = -Infinity;
    for (const [top, bottom] of spans) {
      if (top >= end - 0.5) rows++;
      end = Math.max(end, bottom);
    }
    return rows;
  }, bar);
}

/**
 * Separators drawn in `root` that do not stand between two controls of their row: nothing right
 * after them on their line (a row's end, or a group pushed to the row's far end), or nothing
 * right before them (a row's start).
 */
export function loneSeparators(page: Page, root = '[data-control-bar]'): Promise<string[]> {
  return page.evaluate((selector) => {
    // The widest gap between a separator and the control it stands beside.
    const NEIGHBOUR_GAP = 16;
    const container = document.querySelector(selector);
    if (!container) return [`no ${selector}`];
    const controls = [...container.querySelectorAll<HTMLElement>('button, input')]
      .map((el) => ({ el, r: el.getBoundingClientRect() }))
      .filter(({ r }) => r.width > 0);
    const name = (el: HTMLElement) => el.getAttribute('aria-label') || el.textContent?.trim() || el.tagName;
    const lone: string[] = [];
    for (const separator of container.querySelectorAll<HTMLElement>('[data-bar-separator]')) {
      const s = separator.getBoundingClientRect();
      if (s.width === 0 || getComputedStyle(separator).visibility !== 'visible') continue;
      const onLine = controls.filter(({ r }) => r.top + r.height / 2 >= s.top && r.top + r.height / 2 <= s.bottom);
      const before = onLine.filter(({ r }) => r.right <= s.left + 1).sort((a, b) => b.r.right - a.r.right)[0];
      const after = onLine.filter(({ r }) => r.left >= s.right - 1).sort((a, b) => a.r.left - b.r.left)[0];
      const at = `at ${Math.round(s.left)},${Math.round(s.top)}`;
      if (!after || after.r.left - s.right > NEIGHBOUR_GAP) lone.push(`separator after ${before ? name(before.el) : '?'} ends its row ${at}`);
      if (!before || s.left - before.r.right > NEIGHBOUR_GAP) lone.push(`separator before ${after ? name(after.el) : '?'} starts its row ${at}`);
    }
    return lone;
  }, root);
}
