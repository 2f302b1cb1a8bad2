// Turns the main window into the overlay while an overlay layout is mounted, and back into a
// framed window 150 ms after the last one goes away.
import { currentWindow, type HostWindow } from '@/lib/host/window';
import { ensureContentMinWidth } from './min-width-check';
import { forgetStoredGeometry, readFullscreenFlag } from './overlay-storage';
import { MIN_HEIGHT, MIN_WIDTH, placeOverlayWindow } from './placement';
import { markOverlayWindow } from './page-background';
import { limited } from './time-limit';
import { watchOverlayWindow } from './watch-overlay-window';
import { authFrameReleased } from '@/lib/window/auth-frame-lock';

export const TEARDOWN_DELAY_MS = 150;

// One copy for the page, shared by every mount of the layout.
const pageState = {
  mounted: 0,
  placed: false,
  /** The first placement has finished: the window's size is the overlay's own. */
  settled: false,
  /** The mode of the last placement; null while the window is not placed. */
  placedFullscreen: null as boolean | null,
  teardownTimer: undefined as ReturnType<typeof setTimeout> | undefined,
};

interface Mount {
  stopped: boolean;
  cleanups: Array<() => void>;
}

function addCleanup(mount: Mount, cleanup: () => void): void {
  if (mount.stopped) cleanup();
  else mount.cleanups.push(cleanup);
}

function pageElements(): HTMLElement[] {
  return [document.documentElement, document.body].filter(Boolean);
}

function makeBackgroundTransparent(): void {
  markOverlayWindow(true);
  for (const el of pageElements()) el.style.setProperty('background', 'transparent', 'important');
}

// The backdrop back, and of the inline styles only the background: the theme keeps its own inline
// colour scheme on the root element.
function makeBackgroundOpaque(): void {
  markOverlayWindow(false);
  for (const el of pageElements()) {
    for (const name of Array.from(el.style).filter((n) => n.startsWith('background'))) el.style.removeProperty(name);
    if (el.getAttribute('style') === '') el.removeAttribute('style');
  }
}

function ignoreFailure(operation: Promise<unknown>): Promise<void> {
  return operation.then(() => undefined, () => undefined);
}

function onWindowEvent<T>(mount: Mount, name: string, handler: (detail: T | undefined) => void): void {
  const listener = (event: Event) => handler((event as CustomEvent<T>).detail);
  window.addEventListener(name, listener);
  addCleanup(mount, () => window.removeEventListener(name, listener));
}

function listenToSessionEvents(mount: Mount, win: HostWindow): void {
  onWindowEvent<{ enabled?: boolean }>(mount, 'lc-fullscreen-mode-changed', (detail) => {
    const fullscreen = detail?.enabled === true;
    // The session also announces its mode once when it starts. Placing the window again for the
    // mode it is already in would not keep it: the default height comes from the caption panel's
    // stored height, which the panel took from this window with a different allowance.
    if (fullscreen === pageState.placedFullscreen) return;
    pageState.placedFullscreen = fullscreen;
    placeOverlayWindow(win, fullscreen).catch((error) =>
      console.error('[Overlay] placement for the fullscreen change failed:', error),
    );
  });
  onWindowEvent<{ recording?: boolean }>(mount, 'lc-recording-changed', (detail) => {
    win.setAlwaysOnTop(detail?.recording === true).catch((error) =>
      console.warn('[Overlay] always-on-top change failed:', error),
    );
  });
}

function listenToGeometryReset(mount: Mount, win: HostWindow): void {
  onWindowEvent(mount, 'lc-overlay-reset-geometry', () => {
    forgetStoredGeometry();
    pageState.placedFullscreen = false;
    placeOverlayWindow(win, false).catch((error) => console.error('[Overlay] geometry reset failed:', error));
  });
}

async function setUp(mount: Mount): Promise<void> {
  let win: HostWindow | undefined;
  try {
    await authFrameReleased();
    win = currentWindow();
    if (mount.stopped) {
      await ignoreFailure(win.setIgnoreCursorEvents(false));
      return;
    }
    // Refused by the allowed-command set; the host shows the window itself.
    await ignoreFailure(limited(win.show()));
    await limited(win.setDecorations(false));
    await limited(win.setAlwaysOnTop(true));
    await ignoreFailure(limited(win.setMinimizable(true)));
    try {
      await limited(win.setMinSize({ width: MIN_WIDTH, height: MIN_HEIGHT }));
      await limited(win.setMaxSize(null));
      await limited(win.setResizable(true));
    } catch (error) {
      console.warn('[Overlay] window size limits not set:', error);
    }
    const fullscreen = readFullscreenFlag();
    // A layout that left meanwhile places nothing: the teardown may already have run, and a mark
    // set now would keep the next layout from placing the window.
    if (!pageState.placed && !mount.stopped) {
      pageState.placed = true;
      pageState.placedFullscreen = fullscreen;
      await ignoreFailure(limited(placeOverlayWindow(win, fullscreen)));
      pageState.settled = true;
    }
    makeBackgroundTransparent();
    if (mount.stopped) {
      await ignoreFailure(win.setDecorations(true));
      await ignoreFailure(win.setAlwaysOnTop(false));
      await ignoreFailure(win.setIgnoreCursorEvents(false));
      return;
    }
    listenToSessionEvents(mount, win);
    // On top only while recording.
    await ignoreFailure(limited(win.setAlwaysOnTop(false)));
    listenToGeometryReset(mount, win);
    addCleanup(mount, ensureContentMinWidth(win));
    const watcher = watchOverlayWindow(win, () => mount.stopped);
    addCleanup(mount, () => watcher.stop());
  } catch (error) {
    console.error('[Overlay] window set-up failed:', error);
    makeBackgroundOpaque();
    if (win) {
      await ignoreFailure(limited(win.setDecorations(false)));
      await ignoreFailure(limited(win.show()));
    }
  }
}

function tearDownWhenUnused(): void {
  clearTimeout(pageState.teardownTimer);
  pageState.teardownTimer = setTimeout(() => {
    pageState.teardownTimer = undefined;
    if (pageState.mounted > 0) return;
    makeBackgroundOpaque();
    pageState.placed = false;
    pageState.settled = false;
    pageState.placedFullscreen = null;
    const win = currentWindow();
    void ignoreFailure(win.setIgnoreCursorEvents(false));
    void ignoreFailure(win.setDecorations(true));
    void ignoreFailure(win.setAlwaysOnTop(false));
  }, TEARDOWN_DELAY_MS);
}

/** Whether the window has been placed as the overlay, so its size is the overlay's own. */
export function isOverlayPlaced(): boolean {
  return pageState.settled;
}

/** Sets the overlay up for one mounted layout (desktop shell only); returns its unmount. */
export function mountOverlayWindow(): () => void {
  const mount: Mount = { stopped: false, cleanups: [] };
  clearTimeout(pageState.teardownTimer);
  pageState.teardownTimer = undefined;
  pageState.mounted += 1;
  void setUp(mount);
  return () => {
    if (mount.stopped) return;
    mount.stopped = true;
    pageState.mounted -= 1;
    for (const cleanup of mount.cleanups.splice(0)) cleanup();
    if (pageState.mounted === 0) tearDownWhenUnused();
  };
}
