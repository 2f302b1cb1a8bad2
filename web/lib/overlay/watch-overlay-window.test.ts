import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { currentWindow } from '@/lib/host/window';
import { watchOverlayWindow } from './watch-overlay-window';

// The cursor, the window's outer position and scale, as the fake host reports them.
let cursor: [number, number] | Error;
let ignoreRefused: boolean;
let host: FakeHost;

function interactiveBox(left: number, top: number, width: number, height: number): HTMLElement {
  const el = document.createElement('div');
  el.setAttribute('data-overlay-interactive', '');
  el.getBoundingClientRect = () => new DOMRect(left, top, width, height);
  document.body.appendChild(el);
  return el;
}

/** The cursor states the page asked the host for, in order. */
const cursorRequests = () =>
  host.calls.filter((c) => c.command === 'plugin:window|set_ignore_cursor_events').map((c) => (c.args as { value: boolean }).value);

async function polls(n: number) {
  for (let i = 0; i < n; i++) await vi.advanceTimersByTimeAsync(16);
}

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = '';
  delete window.__lc_zoom;
  localStorage.clear();
  cursor = [0, 0];
  ignoreRefused = false;
  host = installFakeHost({
    get_cursor_position: () => {
      if (cursor instanceof Error) throw cursor.message;
      return cursor;
    },
    'plugin:window|outer_position': { value: { x: 200, y: 100 } },
    'plugin:window|scale_factor': { value: 1 },
    'plugin:window|set_ignore_cursor_events': () => {
      if (ignoreRefused) throw 'refused';
      return null;
    },
  });
});
afterEach(() => {
  host.uninstall();
  vi.useRealTimers();
});

describe('the click-through poll', () => {
  it('stays accepting while the cursor rests over an interactive element', async () => {
    interactiveBox(0, 0, 300, 50); // the control bar
    cursor = [200 + 150, 100 + 25];
    watchOverlayWindow(currentWindow(), () => false);
    await polls(10);
    expect(cursorRequests()).toEqual([]);
  });

  it('lets clicks through after the second poll outside, not the first, and takes them back when the cursor returns', async () => {
    interactiveBox(0, 0, 300, 50);
    cursor = [200 + 150, 100 + 25];
    watchOverlayWindow(currentWindow(), () => false);
    await polls(2);
    cursor = [200 + 600, 100 + 300];
    await polls(1);
    expect(cursorRequests()).toEqual([]);
    await polls(1);
    expect(cursorRequests()).toEqual([true]);
    await polls(3);
    expect(cursorRequests()).toEqual([true]);
    cursor = [200 + 300, 100 + 50]; // on the bottom-right corner: edges count as inside
    await polls(1);
    expect(cursorRequests()).toEqual([true, false]);
  });

  it('maps the cursor through the window position, the scale and the page zoom', async () => {
    window.__lc_zoom = 1.2;
    interactiveBox(100, 100, 10, 10);
    cursor = [200 + 119, 100 + 119]; // page position 99.2: outside
    watchOverlayWindow(currentWindow(), () => false);
    await polls(2);
    expect(cursorRequests()).toEqual([true]);
    cursor = [200 + 120, 100 + 120]; // page position 100: inside
    await polls(1);
    expect(cursorRequests()).toEqual([true, false]);
  });

  it('follows the scale and position notifications', async () => {
    interactiveBox(0, 0, 100, 100);
    cursor = [1000 + 150, 0 + 150];
    watchOverlayWindow(currentWindow(), () => false);
    await polls(2);
    expect(cursorRequests()).toEqual([true]);
    host.emit('window-moved', { x: 1000, y: 0 });
    host.emit('window-scale-changed', { scaleFactor: 2, size: { width: 2000, height: 940 } });
    await polls(1);
    expect(cursorRequests()).toEqual([true, false]);
  });

  it('a failed poll changes nothing and polling goes on', async () => {
    cursor = new Error('Failed to get cursor position');
    watchOverlayWindow(currentWindow(), () => false);
    await polls(5);
    expect(cursorRequests()).toEqual([]);
    cursor = [200 + 600, 100 + 300];
    await polls(2);
    expect(cursorRequests()).toEqual([true]);
  });

  it('a refused switch keeps the page accepting, so the next poll asks again', async () => {
    ignoreRefused = true;
    cursor = [200 + 600, 100 + 300];
    watchOverlayWindow(currentWindow(), () => false);
    await polls(3);
    expect(cursorRequests()).toEqual([true, true]);
  });

  it('after stop the window accepts the cursor again and no poll runs', async () => {
    cursor = [200 + 600, 100 + 300];
    const watcher = watchOverlayWindow(currentWindow(), () => false);
    await polls(2);
    watcher.stop();
    await polls(1);
    const queries = host.commands().filter((c) => c === 'get_cursor_position').length;
    await polls(5);
    expect(cursorRequests()).toEqual([true, false]);
    expect(host.commands().filter((c) => c === 'get_cursor_position').length).toBe(queries);
    expect(host.listenerCount('window-moved')).toBe(0);
  });

  it('a stop flag raised during a cursor query changes nothing', async () => {
    let stopped = false;
    cursor = [200 + 600, 100 + 300];
    host.host.invoke = ((original) => (command: string, args?: unknown) => {
      if (command === 'get_cursor_position') stopped = true;
      return original(command, args as never);
    })(host.host.invoke.bind(host.host));
    watchOverlayWindow(currentWindow(), () => stopped);
    await polls(4);
    expect(cursorRequests()).toEqual([]);
    expect(host.commands().filter((c) => c === 'get_cursor_position')).toHaveLength(1);
  });
});

describe('the stored geometry', () => {
  it('stores moves and resizes in logical pixels, except in fullscreen mode', async () => {
    host = installFakeHost({ 'plugin:window|outer_position': { value: { x: 0, y: 0 } }, 'plugin:window|scale_factor': { value: 1.5 } });
    watchOverlayWindow(currentWindow(), () => false);
    await vi.advanceTimersByTimeAsync(0);
    host.emit('window-moved', { x: 300, y: 150 });
    host.emit('window-resized', { width: 1500, height: 705 });
    expect(JSON.parse(localStorage.getItem('lc_overlay_window_pos')!)).toEqual({ x: 200, y: 100 });
    expect(JSON.parse(localStorage.getItem('lc_overlay_window_size')!)).toEqual({ width: 1000, height: 470 });
    localStorage.setItem('lc_last_settings', JSON.stringify({ isFullscreenMode: true }));
    host.emit('window-moved', { x: 0, y: 0 });
    host.emit('window-resized', { width: 2880, height: 1620 });
    expect(JSON.parse(localStorage.getItem('lc_overlay_window_pos')!)).toEqual({ x: 200, y: 100 });
    expect(JSON.parse(localStorage.getItem('lc_overlay_window_size')!)).toEqual({ width: 1000, height: 470 });
  });
});
