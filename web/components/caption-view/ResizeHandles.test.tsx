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

  it.each([1, 1.2])('follow the pointer on the screen, not on the moving window edge (zoom %d)', async (zoom) => {
    const s = setup(zoom);
    host = s.host;
    const top = screen.getByRole('separator', { name: 'Resize caption area' });
    const drag = async (sy: number) => {
      fireEvent.pointerMove(top, { pointerId: 1, ...clientAt(s.win, 700, sy, zoom) });
      await act(async () => {});
    };
    fireEvent.pointerDown(top, { pointerId: 1, ...clientAt(s.win, 700, 502, zoom) });
    await act(async () => {});
    await drag(492); // 10 up
    await drag(491); // 1 more
    await drag(501); // back down 10
    expect(s.sizes.map((v) => Math.round(v.height))).toEqual([480, 481, 471]);
    // the bottom edge stays: 500 + 470 − 471 = 499 logical, 748.5 physical
    expect(s.win.y).toBe(749);
  });
});
