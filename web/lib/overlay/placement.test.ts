import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Monitor } from '@/lib/host/geometry';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { currentWindow } from '@/lib/host/window';
import { placeOverlayWindow } from './placement';

const monitor = (width: number, height: number, scaleFactor = 1, x = 0, y = 0): Monitor => ({
  name: 'screen', position: { x, y }, size: { width, height }, scaleFactor,
});

let host: FakeHost;
let screen: Monitor | null;
beforeEach(() => {
  localStorage.clear();
  screen = monitor(1920, 1080);
  host = installFakeHost({ 'plugin:window|current_monitor': () => screen });
});
afterEach(() => host.uninstall());

/** What the host is asked to do: the geometry sent with set_window_geometry, if any. */
async function place(fullscreen = false) {
  await placeOverlayWindow(currentWindow(), fullscreen);
  const calls = host.calls.filter((c) => c.command === 'set_window_geometry');
  return calls.length === 0 ? null : calls.map((c) => c.args);
}

describe('placeOverlayWindow sends the geometry for the monitor and what is stored', () => {
  type Stored = Record<string, string>;
  const cases: Array<[string, Monitor, Stored, boolean, { x: number; y: number; width: number; height: number }]> = [
    ['nothing stored: default size, centred, 80 px above the bottom', monitor(1920, 1080), {}, false,
      { x: 460, y: 530, width: 1000, height: 470 }],
    ['scale 1.5: the logical rectangle times 1.5, rounded', monitor(2880, 1620, 1.5), {}, false,
      { x: 690, y: 795, width: 1500, height: 705 }],
    ['scale 1.25 rounds each side', monitor(2400, 1350, 1.25), { lc_overlay_max_height: '301' }, false,
      { x: 575, y: 686, width: 1250, height: 564 }],
    ['a stored caption height sets the default height', monitor(1920, 1080), { lc_overlay_max_height: '200' }, false,
      { x: 460, y: 650, width: 1000, height: 350 }],
    ['a caption height that is not positive counts as missing', monitor(1920, 1080), { lc_overlay_max_height: '-5' }, false,
      { x: 460, y: 530, width: 1000, height: 470 }],
    ['the default height stops 40 px short of the monitor', monitor(1920, 1080), { lc_overlay_max_height: '5000' }, false,
      { x: 460, y: 0, width: 1000, height: 1040 }],
    ['a stored position on the monitor is taken', monitor(1920, 1080), { lc_overlay_window_pos: '{"x":100,"y":200}' }, false,
      { x: 100, y: 200, width: 1000, height: 470 }],
    ['a stored position more than 100 px past the right edge is ignored', monitor(1920, 1080),
      { lc_overlay_window_pos: '{"x":1821,"y":200}' }, false, { x: 460, y: 530, width: 1000, height: 470 }],
    ['a stored position slightly above the top is taken, then clamped', monitor(1920, 1080),
      { lc_overlay_window_pos: '{"x":300,"y":-40}' }, false, { x: 300, y: 0, width: 1000, height: 470 }],
    ['a stored position partly off the left edge is clamped', monitor(1920, 1080),
      { lc_overlay_window_pos: '{"x":-850,"y":100}' }, false, { x: 0, y: 100, width: 1000, height: 470 }],
    ['a position with a text field is unreadable', monitor(1920, 1080), { lc_overlay_window_pos: '{"x":"100","y":200}' }, false,
      { x: 460, y: 530, width: 1000, height: 470 }],
    ['a stored size wider than the monitor is cut to it', monitor(1920, 1080),
      { lc_overlay_window_size: '{"width":2500,"height":500}' }, false, { x: 0, y: 500, width: 1920, height: 500 }],
    ['a stored height of 200 becomes 270', monitor(1920, 1080), { lc_overlay_window_size: '{"width":800,"height":200}' }, false,
      { x: 560, y: 730, width: 800, height: 270 }],
    ['a stored width below 400 becomes 400', monitor(1920, 1080), { lc_overlay_window_size: '{"width":100,"height":300}' }, false,
      { x: 760, y: 700, width: 400, height: 300 }],
    ['broken JSON counts as absent', monitor(1920, 1080), { lc_overlay_window_size: '{', lc_overlay_window_pos: 'x' }, false,
      { x: 460, y: 530, width: 1000, height: 470 }],
    ['a second monitor to the right, at scale 2', monitor(3840, 2160, 2, 1920, 0), {}, false,
      { x: 2840, y: 1060, width: 2000, height: 940 }],
    ['fullscreen covers the monitor, whatever is stored', monitor(1920, 1080),
      { lc_overlay_window_size: '{"width":800,"height":300}', lc_overlay_window_pos: '{"x":5,"y":5}' }, true,
      { x: 0, y: 0, width: 1920, height: 1080 }],
    ['fullscreen on a scaled second monitor', monitor(2880, 1620, 1.5, -2880, 0), {}, true,
      { x: -2880, y: 0, width: 2880, height: 1620 }],
  ];

  it.each(cases)('%s', async (_name, m, stored, fullscreen, expected) => {
    screen = m;
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    expect(await place(fullscreen)).toEqual([expected]);
  });

  it('does nothing without a current monitor', async () => {
    screen = null;
    expect(await place()).toBeNull();
  });
});
