import { afterEach, describe, expect, it } from 'vitest';
import { DESKTOP_SHELL_ATTR, firstPaintScript, OVERLAY_WINDOW_ATTR } from './page-background';

afterEach(() => {
  document.documentElement.removeAttribute(DESKTOP_SHELL_ATTR);
  document.documentElement.removeAttribute(OVERLAY_WINDOW_ATTR);
  delete (window as { __VEMORA_HOST__?: unknown }).__VEMORA_HOST__;
  window.history.replaceState(null, '', '/');
});

describe('the first paint script', () => {
  it.each([
    ['"/" in the shell: shell and overlay', true, '/', [true, true]],
    ['"/r" in the shell: shell and overlay', true, '/r', [true, true]],
    ['"/index.html", where the host starts, in the shell: shell and overlay', true, '/index.html', [true, true]],
    ['"/index", the same document, in the shell: shell and overlay', true, '/index', [true, true]],
    ['"/login" in the shell: the shell only, so the page has its backdrop', true, '/login', [true, false]],
    ['"/" in a browser: nothing', false, '/', [false, false]],
  ] as const)('marks %s', (_name, shell, path, [shellMark, overlayMark]) => {
    if (shell) (window as { __VEMORA_HOST__?: unknown }).__VEMORA_HOST__ = {};
    window.history.replaceState(null, '', path);
    new Function(firstPaintScript)();
    expect(document.documentElement.hasAttribute(DESKTOP_SHELL_ATTR)).toBe(shellMark);
    expect(document.documentElement.hasAttribute(OVERLAY_WINDOW_ATTR)).toBe(overlayMark);
  });
});
