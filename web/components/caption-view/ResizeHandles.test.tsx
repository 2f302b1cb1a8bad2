import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider } from '@/lib/i18n';
import { ResizeHandles } from './ResizeHandles';

// A window at (200, 500) logical, 1000 × 470, on a screen at scale 1.5. The fake host moves it
// as asked, so a handle keeps its place on the window edge while the pointer drags it.
function setup(zoom = 1) {
  window.__lc_zoom = zoom;
  const win = { x: 300, y: 750, width: 1500, height: 705 };
  const sizes: Array<{ width: number; height: number }> = [];
  const host = installFakeHost({
    'plugin:window|outer_position': () => ({ x: win.x, y: win.y }),
    'plugin:window|outer_size': () => ({ width: win.width, height: win.height }),
    'plugin:window|scale_factor': { value: 1.5 },
    'plugin:window|set_size': (args) => {
      const { value } = args as { value: { width: number; height: number } };
      sizes.push(value);
      Object.assign(win, { width: value.width * 1.5, height: value.height * 1.5 });
      return null;
    },
    'plugin:window|set_position': (args) => {
      Object.assign(win, (args as { value: { x: number; y: number } }).value);
      return null;
    },
  });
  render(
    <LanguageProvider>
      <ResizeHandles inFlow panelWidth={700} centred onPanelWidthChange={() => {}} />
    </LanguageProvider>,
  );
  return { host, win, sizes };
}

/** The pointer's page position when it is at screen point (sx, sy), logical, with the window where it now is. */
function clientAt(win: { x: number; y: number }, sx: number, sy: number, zoom = 1) {
  return { clientX: (sx - win.x / 1.5) / zoom, clientY: (sy - win.y / 1.5) / zoom };
}

describe('docked resize handles', () => {
  let host: ReturnType<typeof installFakeHost> | undefined;
  beforeEach(() => {
    host = undefined;
  });
  afterEach(() => {
    cleanup();
    host?.uninstall();
    delete window.__lc_zoom;
  });

  // Each handle is pressed one pixel inside its edge and dragged 10 px outwards, 1 px more, then
  // 10 px back; the opposite edge stays where it was.
  const edges = [
    { edge: 'top', label: 'Resize caption area', press: [700, 502], path: [[700, 492], [700, 491], [700, 501]],
      sizes: (v: { width: number; height: number }) => v.height, expected: [480, 481, 471],
      // 500 + 470 − 471 = 499 logical, 748.5 physical
      place: { x: 300, y: 749 } },
    { edge: 'left', label: 'Adjust caption area width', press: [201, 700], path: [[191, 700], [190, 700], [200, 700]],
      sizes: (v: { width: number; height: number }) => v.width, expected: [1010, 1011, 1001],
      // 200 + 1000 − 1001 = 199 logical, 298.5 physical
      place: { x: 299, y: 750 } },
  ];
  it.each(edges.flatMap((e) => [1, 1.2].map((zoom) => ({ ...e, zoom }))))(
    'the $edge handle follows the pointer on the screen, not on the moving window edge (zoom $zoom)',
    async ({ label, press, path, sizes, expected, place, zoom }) => {
      const s = setup(zoom);
      host = s.host;
      const handle = screen.getByRole('separator', { name: label });
      fireEvent.pointerDown(handle, { pointerId: 1, ...clientAt(s.win, press[0], press[1], zoom) });
      await act(async () => {});
      for (const [sx, sy] of path) {
        fireEvent.pointerMove(handle, { pointerId: 1, ...clientAt(s.win, sx, sy, zoom) });
        await act(async () => {});
      }
      expect(s.sizes.map((v) => Math.round(sizes(v)))).toEqual(expected);
      expect({ x: s.win.x, y: s.win.y }).toEqual(place);
    },
  );
});
