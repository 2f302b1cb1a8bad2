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

/** The host's report of a pointer move, and what the page does on it. */
async function moveTo(x: number, y: number) {
  cursor = [x, y];
  host.emit('cursor-moved', { x, y });
  await vi.advanceTimersByTimeAsync(0);
}

// Every watcher of a case ends with it: its observers would otherwise see the next case's page.
let watchers: Array<{ stop(): void }> = [];
function watch(isStopped: () => boolean = () => false) {
  const watcher = watchOverlayWindow(currentWindow(), isStopped);
  watchers.push(watcher);
  return watcher;
}

/** Time passing with the pointer at rest. */
const rest = (ms = 500) => vi.advanceTimersByTimeAsync(ms);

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
  for (const watcher of watchers) watcher.stop();
  watchers = [];
  host.uninstall();
  vi.useRealTimers();
});

describe('the click-through check', () => {
  it('stays accepting while the cursor rests over an interactive element, and asks nothing more while it rests', async () => {
    interactiveBox(0, 0, 300, 50); // the control bar
    cursor = [200 + 150, 100 + 25];
    watch();
    await rest();
    expect(cursorRequests()).toEqual([]);
    const calls = host.calls.length;
    await rest(10_000);
    expect(host.calls.length).toBe(calls);
  });

  it('lets clicks through after the second look outside, not the first, and takes them back when the cursor returns', async () => {
    interactiveBox(0, 0, 300, 50);
    cursor = [200 + 150, 100 + 25];
    watch();
    await rest();
    await moveTo(200 + 600, 100 + 300);
    expect(cursorRequests()).toEqual([]);
    // A pointer that rests after one move out is looked at once more by itself.
    await rest();
    expect(cursorRequests()).toEqual([true]);
    await moveTo(200 + 650, 100 + 300);
    await rest();
    expect(cursorRequests()).toEqual([true]);
    await moveTo(200 + 300, 100 + 50); // on the bottom-right corner: edges count as inside
    expect(cursorRequests()).toEqual([true, false]);
  });

  it('two moves outside let clicks through at the second', async () => {
    interactiveBox(0, 0, 300, 50);
    cursor = [200 + 150, 100 + 25];
    watch();
    await rest();
    await moveTo(200 + 600, 100 + 300);
    await moveTo(200 + 610, 100 + 300);
    expect(cursorRequests()).toEqual([true]);
  });

  it('maps the cursor through the window position, the scale and the page zoom', async () => {
    window.__lc_zoom = 1.2;
    interactiveBox(100, 100, 10, 10);
    cursor = [200 + 119, 100 + 119]; // page position 99.2: outside
    watch();
    await rest();
    expect(cursorRequests()).toEqual([true]);
    await moveTo(200 + 120, 100 + 120); // page position 100: inside
    expect(cursorRequests()).toEqual([true, false]);
  });

  it('follows the scale and position notifications under a resting pointer', async () => {
    interactiveBox(0, 0, 100, 100);
    cursor = [1000 + 150, 0 + 150];
    watch();
    await rest();
    expect(cursorRequests()).toEqual([true]);
    host.emit('window-moved', { x: 1000, y: 0 });
    host.emit('window-scale-changed', { scaleFactor: 2, size: { width: 2000, height: 940 } });
    await rest();
    expect(cursorRequests()).toEqual([true, false]);
  });

  it('an interactive element that appears or grows under a resting pointer takes it', async () => {
    cursor = [200 + 50, 100 + 50];
    watch();
    await rest();
    expect(cursorRequests()).toEqual([true]);
    interactiveBox(0, 0, 100, 100); // a pop-over opens under the pointer
    await rest();
    expect(cursorRequests()).toEqual([true, false]);
  });

  it('an interactive element that goes from under a resting pointer lets clicks through', async () => {
    const popover = interactiveBox(0, 0, 100, 100);
    cursor = [200 + 50, 100 + 50];
    watch();
    await rest();
    popover.remove();
    await rest();
    expect(cursorRequests()).toEqual([true]);
  });

  it('a failed first cursor query waits for the first move', async () => {
    cursor = new Error('Failed to get cursor position');
    watch();
    await rest();
    expect(cursorRequests()).toEqual([]);
    await moveTo(200 + 600, 100 + 300);
    await rest();
    expect(cursorRequests()).toEqual([true]);
  });

  it('a refused switch keeps the page accepting and is asked again', async () => {
    ignoreRefused = true;
    cursor = [200 + 600, 100 + 300];
    watch();
    await rest(40);
    expect(cursorRequests().length).toBeGreaterThanOrEqual(2);
    ignoreRefused = false;
    await rest();
    const settled = cursorRequests().length;
    await rest(1000);
    expect(cursorRequests().length).toBe(settled);
  });

  it('after stop the window accepts the cursor again and nothing more is looked at', async () => {
    cursor = [200 + 600, 100 + 300];
    const watcher = watch();
    await rest();
    watcher.stop();
    await rest();
    await moveTo(200 + 10, 100 + 10);
    interactiveBox(0, 0, 100, 100);
    await rest();
    expect(cursorRequests()).toEqual([true, false]);
    expect(host.listenerCount('window-moved')).toBe(0);
    expect(host.listenerCount('cursor-moved')).toBe(0);
  });

  it('a stop flag raised during the first cursor query changes nothing', async () => {
    let stopped = false;
    cursor = [200 + 600, 100 + 300];
    host.host.invoke = ((original) => (command: string, args?: unknown) => {
      if (command === 'get_cursor_position') stopped = true;
      return original(command, args as never);
    })(host.host.invoke.bind(host.host));
    watch(() => stopped);
    await rest();
    host.emit('cursor-moved', { x: 200 + 700, y: 100 + 300 });
    await rest();
    expect(cursorRequests()).toEqual([]);
  });
});

describe('the stored geometry', () => {
  it('stores moves and resizes in logical pixels, except in fullscreen mode', async () => {
    host = installFakeHost({ 'plugin:window|outer_position': { value: { x: 0, y: 0 } }, 'plugin:window|scale_factor': { value: 1.5 } });
    watch();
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
