// Where the keyboard focus goes, read from the page as real Tab presses move it.
import type { Page } from 'playwright-core';
import { expect } from 'vitest';

/** Marks the controls inside `scope` that a Tab can reach and answers their names, in page order. */
function markControls(page: Page, scope: string): Promise<string[]> {
  return page.evaluate((sel) => {
    const root = document.querySelector(sel);
    if (!root) throw new Error(`nothing matches ${sel}`);
    const controls = [...root.querySelectorAll<HTMLElement>('button, input, select, textarea, a[href], [tabindex]')].filter(
      (el) => el.tabIndex >= 0 && !(el as HTMLButtonElement).disabled && el.checkVisibility({ checkVisibilityCSS: true }),
    );
    return controls.map((el, i) => {
      el.setAttribute('data-e2e-control', String(i));
      return el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent?.trim() || `${el.tagName} ${i}`;
    });
  }, scope);
}

/** The focused element: its control number inside `scope`, or "outside: " and what it is. */
function focusIn(page: Page, scope: string): Promise<string> {
  return page.evaluate((sel) => {
    const el = document.activeElement as HTMLElement | null;
    if (el && document.querySelector(sel)?.contains(el)) return el.getAttribute('data-e2e-control') ?? `the scope itself (${el.tagName})`;
    if (!el || el === document.body) return 'outside: the page';
    return `outside: ${el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent?.trim().slice(0, 40) || el.tagName}`;
  }, scope);
}

interface FocusWalk {
  /** Where the focus was before the first press. */
  start: string;
  /** Each press that took the focus out of the scope. */
  outside: string[];
  /** Controls of the scope that no press reached. */
  missed: string[];
}

/**
 * Presses `key` twice round the controls of `scope` and once more, and says where the focus went:
 * a dialog that holds the focus has no press outside and misses none of its controls.
 */
async function walkFocus(page: Page, scope: string, key: 'Tab' | 'Shift+Tab'): Promise<FocusWalk> {
  const names = await markControls(page, scope);
  const start = await focusIn(page, scope);
  const seen = new Set<string>();
  const outside: string[] = [];
  for (let i = 0; i < 2 * names.length + 1; i++) {
    await page.keyboard.press(key);
    const at = await focusIn(page, scope);
    if (at.startsWith('outside')) outside.push(`${key} ${i + 1}: ${at}`);
    else seen.add(at);
  }
  return { start, outside, missed: names.filter((_, i) => !seen.has(String(i))) };
}

/**
 * Opens a dialog from the keyboard (Enter on `opener`), as its user does, and checks that it takes
 * the focus, that Tab and Shift+Tab go round its controls only, and that Escape closes it with
 * the focus back on `opener`. `ready` waits for what the dialog loads before the walk.
 */
export async function expectDialogHoldsFocus(page: Page, opener: string, dialog: string, ready?: () => Promise<unknown>): Promise<void> {
  await page.locator(opener).focus();
  await page.keyboard.press('Enter');
  await page.waitForSelector(dialog);
  await ready?.();
  await expect.poll(() => focusIn(page, dialog)).not.toMatch(/^outside/);
  expect(await walkFocus(page, dialog, 'Tab')).toMatchObject({ outside: [], missed: [] });
  expect(await walkFocus(page, dialog, 'Shift+Tab')).toMatchObject({ outside: [], missed: [] });
  await page.keyboard.press('Escape');
  await expect.poll(() => page.locator(dialog).count()).toBe(0);
  await expect.poll(() => page.evaluate((sel) => document.activeElement === document.querySelector(sel), opener)).toBe(true);
}
