import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionCaptions } from '@/components/caption-view/SessionCaptions';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { createSessionTranscript } from '@/lib/session-events/session-transcript';
import { FullscreenSplitView } from './FullscreenSplitView';

function viewWidth(width: number) {
  const view = document.querySelector('[data-fullscreen-split]') as HTMLElement;
  view.getBoundingClientRect = () => ({ left: 0, top: 0, width, height: 800, right: width, bottom: 800, x: 0, y: 0, toJSON: () => ({}) });
}

describe('the fullscreen split view', () => {
  afterEach(cleanup);

  it('lays out the panes by the ratio, drags the divider within the limits, keeps them on resize', () => {
    const changes: number[] = [];
    const { rerender } = render(
      <LanguageProvider>
        <FullscreenSplitView splitRatio={0.65} onSplitRatioChange={(r) => changes.push(r)} leftPane="mirror" rightPane="captions" bottomBar="bar" />
      </LanguageProvider>,
    );
    const mirror = document.querySelector('[data-mirror-pane]') as HTMLElement;
    const divider = document.querySelector('[data-split-divider]') as HTMLElement;
    const captions = document.querySelector('[data-caption-pane]') as HTMLElement;
    expect(mirror.style.width).toBe('calc(65% - 3px)');
    expect(captions.style.width).toBe('calc(35% - 3px)');
    expect(divider.style.width).toBe('6px');
    expect(divider.getAttribute('title')).toBe('Drag to adjust left/right width');
    for (const pane of [mirror, divider, captions]) expect(pane.hasAttribute('data-overlay-interactive')).toBe(true);
    expect(captions.textContent).toBe('captionsbar');

    viewWidth(1920);
    fireEvent.pointerMove(divider, { clientX: 900 });
    expect(changes).toEqual([]); // not dragging yet
    fireEvent.pointerDown(divider, { clientX: 1248, pointerId: 1 });
    fireEvent.pointerMove(divider, { clientX: 50, pointerId: 1 });
    fireEvent.pointerMove(divider, { clientX: 1900, pointerId: 1 });
    fireEvent.pointerUp(divider, { pointerId: 1 });
    fireEvent.pointerMove(divider, { clientX: 700, pointerId: 1 });
    expect(changes).toEqual([200 / 1920, 1594 / 1920]);

    changes.length = 0;
    rerender(
      <LanguageProvider>
        <FullscreenSplitView splitRatio={0.65} onSplitRatioChange={(r) => changes.push(r)} leftPane="mirror" rightPane="captions" />
      </LanguageProvider>,
    );
    viewWidth(500);
    act(() => void window.dispatchEvent(new Event('resize')));
    expect(changes).toEqual([200 / 500]);
  });
});

describe('the session page in fullscreen mode', () => {
  let host: FakeHost | null = null;
  let urls = 0;
  beforeEach(() => {
    vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: () => `blob:f${++urls}`, revokeObjectURL: () => {} }));
  });
  afterEach(() => {
    cleanup();
    host?.uninstall();
    host = null;
    vi.unstubAllGlobals();
  });

  function show(fullscreen: boolean, frame: Uint8Array | { error: string }) {
    const frames = frame instanceof Uint8Array ? { value: frame.buffer } : frame;
    host = installFakeHost({
      virtual_display_start_capture: 'error' in frames ? frames : { value: null },
      virtual_display_get_frame: 'error' in frames ? { value: new ArrayBuffer(0) } : frames,
    });
    const store = createSessionStore({});
    store.set({ settings: { ...store.get().settings, isFullscreenMode: fullscreen, fullscreenSplitRatio: 0.5 } });
    const session = createSessionTranscript(store);
    return render(
      <LanguageProvider>
        <SessionProvider store={store}>
          <SessionCaptions model={session.model} bar={<div data-testid="bar" />} inlineBar={<div data-testid="inline-bar" />} />
        </SessionProvider>
      </LanguageProvider>,
    );
  }

  it('shows the mirror beside the captions with the inline bar, and the newest frame once one came', async () => {
    show(true, new Uint8Array([]));
    expect(await screen.findByText('Capturing virtual display…')).toBeTruthy();
    expect(screen.getByText('The screen on the virtual monitor will appear shortly.')).toBeTruthy();
    expect(screen.getByTestId('inline-bar')).toBeTruthy();
    expect(screen.queryByTestId('bar')).toBeNull();
    expect((document.querySelector('[data-mirror-pane]') as HTMLElement).style.width).toBe('calc(50% - 3px)');
    cleanup();
    host!.uninstall();
    show(true, new Uint8Array([0xff, 0xd8, 0xff, 0xd9]));
    const image = (await screen.findByAltText('Virtual display mirror')) as HTMLImageElement;
    expect(image.getAttribute('src')).toMatch(/^blob:f/);
    expect(image.draggable).toBe(false);
    expect(screen.queryByText('Capturing virtual display…')).toBeNull();
    cleanup();
    expect(host!.commands()).toContain('virtual_display_stop_capture');
  });

  it('a failed start shows its text in the pane', async () => {
    show(true, { error: 'spawn capture thread failed: no threads' });
    expect(await screen.findByText('Failed to start capture')).toBeTruthy();
    expect(screen.getByText('start_capture failed: spawn capture thread failed: no threads')).toBeTruthy();
    expect(host!.commands().filter((c) => c === 'virtual_display_get_frame')).toEqual([]);
  });

  it('outside fullscreen mode: the docked panel with the windowed bar and no capture', () => {
    show(false, new Uint8Array([1]));
    expect(document.querySelector('[data-fullscreen-split]')).toBeNull();
    expect(screen.getByTestId('bar')).toBeTruthy();
    expect(host!.commands()).not.toContain('virtual_display_start_capture');
  });
});
