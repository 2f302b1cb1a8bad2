import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { initialCompaction, nextCompaction, type Compaction } from './compaction';
import { ControlBar } from './ControlBar';

describe('the compaction step', () => {
  const at = (level: 0 | 1 | 2, enteredAt: number[]): Compaction => ({ level, enteredAt });
  it.each([
    ['fits: stays', initialCompaction, 900, 1000, initialCompaction],
    ['2 px over is tolerated', initialCompaction, 1002, 1000, initialCompaction],
    ['3 px over goes up, remembering the width', initialCompaction, 1003, 1000, at(1, [0, 1000, 0])],
    ['at level 2 nothing further', at(2, [0, 900, 700]), 900, 600, at(2, [0, 900, 700])],
    ['fits but only 64 px wider: stays', at(1, [0, 900, 0]), 800, 964, at(1, [0, 900, 0])],
    ['fits and 65 px wider: goes down', at(1, [0, 900, 0]), 800, 965, at(0, [0, 900, 0])],
    ['overflowing at level 1 goes up to 2', at(1, [0, 900, 0]), 1100, 1000, at(2, [0, 900, 1000])],
  ])('%s', (_, state, content, visible, want) => {
    expect(nextCompaction(state, content, visible)).toEqual(want);
  });
});

// The bar's natural content width at each level, and its visible width.
const NATURAL = [900, 700, 500];
let visible = 1000;
let resize: () => void = () => {};

beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'scrollWidth', 'get').mockImplementation(function (this: HTMLElement) {
    const level = Number(this.getAttribute('data-compaction') ?? 0);
    return this.hasAttribute('data-control-bar') ? Math.max(NATURAL[level], visible) : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockImplementation(function (this: HTMLElement) {
    return this.hasAttribute('data-control-bar') ? visible : 0;
  });
  // Every observer hears a resize: pop-overs observe their anchors too.
  const callbacks = new Set<() => void>();
  resize = () => callbacks.forEach((c) => c());
  globalThis.ResizeObserver = class {
    constructor(private callback: ResizeObserverCallback) { callbacks.add(() => this.callback([], this as unknown as ResizeObserver)); }
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});
afterEach(cleanup);

async function mount(inline: boolean, withPicker = false) {
  visible = 1000;
  render(
    <LanguageProvider>
      <SessionProvider store={createSessionStore()}>
        <ControlBar inline={inline} onSettingsClick={() => {}} onMeetingModeChange={() => {}} muteSwitches
          onAudioDeviceChange={withPicker ? () => {} : undefined} />
      </SessionProvider>
    </LanguageProvider>,
  );
  await act(async () => {});
}
const bar = () => document.querySelector<HTMLElement>('[data-control-bar]')!;
const rows = () => [...bar().querySelectorAll('[data-row]')].map((r) => r.getAttribute('data-row'));

async function widthBecomes(width: number) {
  visible = width;
  await act(async () => resize());
  return [Number(bar().getAttribute('data-compaction')), rows()];
}

describe('the bar\'s arrangement', () => {
  it('narrowing moves the document area, then the main group, to rows of their own; widening brings them back only 64 px beyond', async () => {
    await mount(false);
    expect(await widthBecomes(1000)).toEqual([0, []]);
    expect(await widthBecomes(850)).toEqual([1, ['document']]);
    expect(await widthBecomes(650)).toEqual([2, ['document', 'main']]);
    expect(await widthBecomes(714)).toEqual([2, ['document', 'main']]); // no flicker at the threshold
    expect(await widthBecomes(715)).toEqual([1, ['document']]);
    expect(await widthBecomes(914)).toEqual([1, ['document']]);
    expect(await widthBecomes(915)).toEqual([0, []]);
  });

  it('the fullscreen variant compacts to its pane as the windowed bar does', async () => {
    await mount(true);
    expect(await widthBecomes(1000)).toEqual([0, []]);
    expect(await widthBecomes(850)).toEqual([1, ['document']]);
    expect(await widthBecomes(400)).toEqual([2, ['document', 'main']]);
  });

  it('drops the switches\' labels at the last level only, keeping them as their names', async () => {
    await mount(false);
    const micMute = () => bar().querySelector<HTMLElement>('[data-switch="mic-mute"]')!;
    expect(micMute().textContent).toBe('Mic');
    await widthBecomes(850);
    expect(micMute().textContent).toBe('Mic');
    await widthBecomes(650);
    expect([micMute().textContent, micMute().getAttribute('aria-label')]).toEqual(['', 'Mic']);
  });

  it('keeps the input reminder over the microphone picker when the picker moves to a row of its own', async () => {
    const host = installFakeHost();
    try {
      await mount(false, true);
      const reminder = () => document.querySelector('[data-input-reminder]');
      expect(reminder()).not.toBeNull();
      expect(await widthBecomes(650)).toEqual([2, ['document', 'main']]);
      expect(reminder()).not.toBeNull();
      expect(sessionStorage.getItem('lc_input_device_reminder_shown')).toBe('true');
    } finally {
      host.uninstall();
      sessionStorage.clear();
    }
  });
});
