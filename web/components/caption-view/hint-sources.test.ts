import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMicWarning, createPttHint, realClock, type MicWarningKind } from './hint-sources';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/** Feeds one level every `stepMs` for `forMs`, from the current time. */
function levels(feed: (value: number) => void, value: number, forMs: number, stepMs = 50) {
  for (let t = 0; t < forMs; t += stepMs) {
    feed(value);
    vi.advanceTimersByTime(stepMs);
  }
}

describe('push-to-talk reminder', () => {
  function setup() {
    const shown: boolean[] = [];
    const hint = createPttHint(realClock, (s) => shown.push(s));
    return { hint, shown };
  }

  it('shows after 400 ms of speech without the key, for 2500 ms, and not again within 4 s', () => {
    const { hint, shown } = setup();
    levels((v) => hint.level(v, true), 0.05, 350);
    expect(shown).toEqual([]);
    levels((v) => hint.level(v, true), 0.05, 100);
    expect(shown).toEqual([true]);
    vi.advanceTimersByTime(2500);
    expect(shown).toEqual([true, false]);
    // still speaking: barred until 4 s after the first showing
    levels((v) => hint.level(v, true), 0.05, 1000);
    expect(shown).toEqual([true, false]);
    levels((v) => hint.level(v, true), 0.05, 600);
    expect(shown).toEqual([true, false, true]);
  });

  it.each([
    ['quiet levels', 0.01, true],
    ['levels that are not numbers', Number.NaN, true],
    ['speech while the key is held or push-to-talk is off', 0.5, false],
  ])('never shows for %s', (_name, value, listening) => {
    const { hint, shown } = setup();
    levels((v) => hint.level(v, listening), value, 3000);
    expect(shown).toEqual([]);
  });

  it('starts over after a pause, and after a reset', () => {
    const { hint, shown } = setup();
    levels((v) => hint.level(v, true), 0.05, 300);
    hint.level(0, true);
    levels((v) => hint.level(v, true), 0.05, 300);
    expect(shown).toEqual([]);
    levels((v) => hint.level(v, true), 0.05, 200);
    expect(shown).toEqual([true]);
    hint.reset();
    expect(shown).toEqual([true, false]);
    levels((v) => hint.level(v, true), 0.05, 450);
    expect(shown).toEqual([true, false, true]);
  });
});

describe('microphone warning', () => {
  function setup() {
    const shown: Array<MicWarningKind | null> = [];
    const warning = createMicWarning(realClock, (k) => shown.push(k));
    return { warning, shown, last: () => shown[shown.length - 1] ?? null };
  }

  it('asks to unmute a muted microphone while recording, and nothing when not recording', () => {
    const { warning, last } = setup();
    warning.update({ recording: false, muted: true });
    expect(last()).toBeNull();
    warning.update({ recording: true, muted: true });
    expect(last()).toBe('mute');
    warning.update({ recording: true, muted: false });
    expect(last()).toBeNull();
  });

  it('asks to check the selection after 2500 ms of silent levels, and clears at the first sound', () => {
    const { warning, last } = setup();
    warning.update({ recording: true, muted: false });
    levels(warning.level, 0, 2400);
    expect(last()).toBeNull();
    levels(warning.level, 0, 200);
    expect(last()).toBe('select');
    warning.level(0.001);
    expect(last()).toBeNull();
    // a sound in between starts the silence over
    levels(warning.level, 0, 2000);
    warning.level(0.1);
    levels(warning.level, 0, 2000);
    expect(last()).toBeNull();
  });

  it('stays closed until its kind changes', () => {
    const { warning, last } = setup();
    warning.update({ recording: true, muted: true });
    warning.dismiss();
    expect(last()).toBeNull();
    warning.update({ recording: true, muted: true });
    expect(last()).toBeNull();
    warning.update({ recording: true, muted: false });
    levels(warning.level, 0, 2600);
    expect(last()).toBe('select');
  });

  it('forgets a pending silence when the recording ends', () => {
    const { warning, last } = setup();
    warning.update({ recording: true, muted: false });
    levels(warning.level, 0, 2000);
    warning.update({ recording: false, muted: false });
    vi.advanceTimersByTime(5000);
    expect(last()).toBeNull();
  });
});
