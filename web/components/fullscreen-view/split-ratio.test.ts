import { describe, expect, it } from 'vitest';
import { ratioForDrag, ratioForWidth } from './split-ratio';

describe('the fullscreen split ratio', () => {
  it.each([
    ['a drag to x = 50 keeps the mirror at 200 px', 50, 0, 1920, 200 / 1920],
    ['a drag to the right edge leaves the captions 320 px and the divider', 1910, 0, 1920, 1594 / 1920],
    ['a drag in between follows the pointer, from the view\'s left edge', 1000, 100, 1920, 900 / 1920],
    ['a view without width changes nothing', 500, 0, 0, null],
  ])('%s', (_name, x, left, width, expected) => {
    expect(ratioForDrag(x, left, width)).toBe(expected);
  });

  it.each([
    ['a wide window keeps the ratio', 0.65, 1920, null],
    ['a narrow one moves the divider left so the captions keep 320 px', 0.65, 800, (800 - 326) / 800],
    ['below 526 px the mirror keeps 200 px', 0.65, 500, 200 / 500],
    ['a tiny ratio grows to 200 px', 0.01, 1920, 200 / 1920],
    ['no width, no change', 0.65, 0, null],
  ])('%s', (_name, ratio, width, expected) => {
    expect(ratioForWidth(ratio, width)).toBe(expected);
  });
});
