import { afterEach, describe, expect, it, vi } from 'vitest';
import { createCloseHandler } from './window-close';

afterEach(() => vi.useRealTimers());

function setup(state: { holds: boolean; idleUp: boolean; stopMs: number }) {
  const calls: string[] = [];
  const after = (ms: number, name: string) => () => new Promise<void>((resolve) => setTimeout(() => { calls.push(name); resolve(); }, ms));
  const handler = createCloseHandler({
    holdsSessions: () => state.holds,
    isIdleMicOrMixerUp: () => state.idleUp,
    stopForExit: after(state.stopMs, 'stopped'),
    stopIdleMic: after(state.stopMs, 'idle stopped'),
    destroy: () => calls.push('destroy'),
  });
  return { handler, calls };
}

describe('window close', () => {
  it.each([
    { name: 'nothing held: closes at once', state: { holds: false, idleUp: false, stopMs: 0 }, at0: ['destroy'], end: ['destroy'] },
    { name: 'sessions held, quick stop', state: { holds: true, idleUp: false, stopMs: 300 }, at0: [], end: ['stopped', 'destroy'] },
    { name: 'sessions held, slow stop: 2500 ms at most', state: { holds: true, idleUp: false, stopMs: 9000 }, at0: [], end: ['destroy'] },
    { name: 'idle microphone up', state: { holds: false, idleUp: true, stopMs: 100 }, at0: [], end: ['idle stopped', 'destroy'] },
  ])('$name', async ({ state, at0, end }) => {
    vi.useFakeTimers();
    const { handler, calls } = setup(state);
    handler();
    expect(calls).toEqual(at0);
    await vi.advanceTimersByTimeAsync(2500);
    expect(calls).toEqual(end);
    // A second close request while one is under way changes nothing.
    expect(handler()).toBe(true);
    await vi.advanceTimersByTimeAsync(10000);
    expect(calls.filter((c) => c === 'destroy')).toHaveLength(1);
  });
});
