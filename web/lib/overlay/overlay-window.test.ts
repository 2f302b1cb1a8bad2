import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost, type FakeReply } from '@/lib/host/testing/fake-host';
import { mountOverlayWindow } from './overlay-window';

const monitor = { name: 'screen', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 };
let host: FakeHost;
let unmount: (() => void) | undefined;

function start(replies: Record<string, FakeReply> = {}) {
  host = installFakeHost({
    'plugin:window|show': { error: 'Command plugin:window|show not allowed by ACL' },
    'plugin:window|current_monitor': { value: monitor },
    'plugin:window|outer_position': { value: { x: 460, y: 530 } },
    'plugin:window|scale_factor': { value: 1 },
    'plugin:window|inner_size': { value: { width: 1000, height: 470 } },
    get_cursor_position: { value: [0, 0] },
    ...replies,
  });
  unmount = mountOverlayWindow();
}

/** The window changes the page asked for, as "operation value", in order. */
function windowChanges(): string[] {
  return host.calls
    .filter((c) => c.command.startsWith('plugin:window|set_') || c.command === 'plugin:window|show' || c.command === 'set_window_geometry')
    .map((c) => {
      const name = c.command.replace('plugin:window|', '');
      const args = c.args as Record<string, unknown>;
      return name === 'show' ? name : `${name} ${JSON.stringify(name === 'set_window_geometry' ? args : args.value)}`;
    });
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  document.documentElement.removeAttribute('style');
  document.body.removeAttribute('style');
  document.documentElement.removeAttribute('data-overlay-window');
});
afterEach(async () => {
  unmount?.();
  unmount = undefined;
  await vi.advanceTimersByTimeAsync(200);
  host.uninstall();
  vi.useRealTimers();
});

describe('the window set-up', () => {
  it('turns the window into the overlay, placed once, on top only while recording', async () => {
    start();
    await vi.advanceTimersByTimeAsync(0);
    expect(windowChanges()).toEqual([
      'show',
      'set_decorations false',
      'set_always_on_top true',
      'set_minimizable true',
      'set_min_size {"width":400,"height":270}',
      'set_max_size null',
      'set_resizable true',
      'set_window_geometry {"x":460,"y":530,"width":1000,"height":470}',
      'set_always_on_top false',
    ]);
    expect(document.body.getAttribute('style')).toBe('background: transparent !important;');
    expect(document.documentElement.getAttribute('style')).toBe('background: transparent !important;');
    // No backdrop behind the overlay's page.
    expect(document.documentElement.hasAttribute('data-overlay-window')).toBe(true);
    await vi.advanceTimersByTimeAsync(50);
    expect(host.commands()).toContain('get_cursor_position');
  });

  it('a refused decorations change ends in the failure path: opaque page, no watcher, one more try', async () => {
    // As the first paint left it on "/".
    document.documentElement.setAttribute('data-overlay-window', '');
    start({ 'plugin:window|set_decorations': { error: 'refused' } });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await vi.advanceTimersByTimeAsync(100);
    expect(windowChanges()).toEqual(['show', 'set_decorations false', 'set_decorations false', 'show']);
    expect(document.body.getAttribute('style') ?? '').toBe('');
    expect(document.documentElement.hasAttribute('data-overlay-window')).toBe(false);
    expect(host.commands()).not.toContain('get_cursor_position');
    expect(errors).toHaveBeenCalledWith('[Overlay] window set-up failed:', 'refused');
  });

  it('an always-on-top request that never answers fails after 1500 ms with "overlay ipc timeout"', async () => {
    start({ 'plugin:window|set_always_on_top': () => new Promise(() => {}) });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await vi.advanceTimersByTimeAsync(1499);
    expect(errors).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(errors).toHaveBeenCalledWith('[Overlay] window set-up failed:', new Error('overlay ipc timeout'));
    expect(host.commands()).not.toContain('set_window_geometry');
  });

  it('size-limit failures are only a warning', async () => {
    start({ 'plugin:window|set_max_size': { error: 'no' } });
    const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await vi.advanceTimersByTimeAsync(0);
    expect(windowChanges()).not.toContain('set_resizable true');
    expect(windowChanges()).toContain('set_window_geometry {"x":460,"y":530,"width":1000,"height":470}');
    expect(warnings).toHaveBeenCalled();
  });

  it('starts in fullscreen when the last settings say so', async () => {
    localStorage.setItem('lc_last_settings', JSON.stringify({ isFullscreenMode: true }));
    start();
    await vi.advanceTimersByTimeAsync(0);
    expect(windowChanges()).toContain('set_window_geometry {"x":0,"y":0,"width":1920,"height":1080}');
  });
});

describe('reactions to the session', () => {
  it('recording, fullscreen and the geometry reset', async () => {
    localStorage.setItem('lc_overlay_window_pos', '{"x":10,"y":20}');
    localStorage.setItem('lc_overlay_max_width', '900');
    localStorage.setItem('lc_overlay_max_height', '100');
    start();
    await vi.advanceTimersByTimeAsync(0);
    host.calls.length = 0;

    window.dispatchEvent(new CustomEvent('lc-recording-changed', { detail: { recording: true } }));
    window.dispatchEvent(new CustomEvent('lc-fullscreen-mode-changed', { detail: { enabled: true } }));
    await vi.advanceTimersByTimeAsync(0);
    window.dispatchEvent(new CustomEvent('lc-overlay-reset-geometry'));
    await vi.advanceTimersByTimeAsync(0);
    expect(windowChanges()).toEqual([
      'set_always_on_top true',
      'set_window_geometry {"x":0,"y":0,"width":1920,"height":1080}',
      'set_window_geometry {"x":460,"y":530,"width":1000,"height":470}',
    ]);
    for (const key of ['lc_overlay_window_pos', 'lc_overlay_max_width', 'lc_overlay_max_height']) {
      expect(localStorage.getItem(key)).toBeNull();
    }
  });

  it('places the window again only when the mode changes, not for the session\'s start announcement', async () => {
    start();
    await vi.advanceTimersByTimeAsync(0);
    // What the caption panel stores from the placed 470 px window.
    localStorage.setItem('lc_overlay_max_height', String(470 - 153));
    host.calls.length = 0;
    const announce = async (enabled: boolean) => {
      window.dispatchEvent(new CustomEvent('lc-fullscreen-mode-changed', { detail: { enabled } }));
      await vi.advanceTimersByTimeAsync(0);
    };
    await announce(false);
    expect(windowChanges()).toEqual([]);
    await announce(true);
    await announce(true);
    await announce(false);
    expect(windowChanges()).toEqual([
      'set_window_geometry {"x":0,"y":0,"width":1920,"height":1080}',
      'set_window_geometry {"x":460,"y":533,"width":1000,"height":467}',
    ]);
  });

  it('the minimum-width check widens a narrow window once', async () => {
    start({ 'plugin:window|inner_size': { value: { width: 300, height: 470 } } });
    await vi.advanceTimersByTimeAsync(0);
    window.dispatchEvent(new CustomEvent('lc-zoom-changed', { detail: { zoomFactor: 1.2 } }));
    await vi.advanceTimersByTimeAsync(300);
    expect(windowChanges().filter((c) => c.startsWith('set_size'))).toEqual(['set_size {"width":400,"height":470}']);
  });
});

describe('the teardown', () => {
  it('restores frame, cursor and stacking 150 ms after the last layout unmounts', async () => {
    start();
    await vi.advanceTimersByTimeAsync(0);
    host.calls.length = 0;
    unmount!();
    unmount = undefined;
    await vi.advanceTimersByTimeAsync(149);
    expect(windowChanges()).toEqual(['set_ignore_cursor_events false']); // the watcher's stop
    await vi.advanceTimersByTimeAsync(1);
    expect(windowChanges()).toEqual([
      'set_ignore_cursor_events false',
      'set_ignore_cursor_events false',
      'set_decorations true',
      'set_always_on_top false',
    ]);
    expect(document.body.getAttribute('style') ?? '').toBe('');
    expect(document.documentElement.hasAttribute('data-overlay-window')).toBe(false);
    window.dispatchEvent(new CustomEvent('lc-recording-changed', { detail: { recording: true } }));
    expect(windowChanges()).not.toContain('set_always_on_top true');
  });

  it('a set-up still under way when its layout leaves places nothing, and the next layout places the window', async () => {
    // A busy host: the first mount's size limits answer only after the teardown has run.
    let answer: (() => void) | undefined;
    start({ 'plugin:window|set_resizable': () => new Promise((resolve) => (answer = () => resolve(null))) });
    await vi.advanceTimersByTimeAsync(0);
    unmount!();
    await vi.advanceTimersByTimeAsync(150);
    answer!();
    await vi.advanceTimersByTimeAsync(0);
    expect(windowChanges().some((c) => c.startsWith('set_window_geometry'))).toBe(false);
    host.calls.length = 0;
    host.uninstall();
    start();
    await vi.advanceTimersByTimeAsync(0);
    expect(windowChanges()).toContain('set_window_geometry {"x":460,"y":530,"width":1000,"height":470}');
  });

  it('a layout that mounts again within 150 ms keeps the overlay and is not placed again', async () => {
    start();
    await vi.advanceTimersByTimeAsync(0);
    unmount!();
    await vi.advanceTimersByTimeAsync(100);
    unmount = mountOverlayWindow();
    host.calls.length = 0;
    await vi.advanceTimersByTimeAsync(200);
    expect(windowChanges()).not.toContain('set_decorations true');
    expect(windowChanges().some((c) => c.startsWith('set_window_geometry'))).toBe(false);
  });
});
