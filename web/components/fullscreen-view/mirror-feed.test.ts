import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startMirrorFeed, type MirrorHost, type MirrorPage } from './mirror-feed';

// A host whose frames the test queues and whose start it settles.
function scriptedHost() {
  const frames: Array<Uint8Array | Error> = [];
  let settle: { resolve: () => void; reject: (e: unknown) => void } | null = null;
  const calls: string[] = [];
  const host: MirrorHost = {
    startCapture: () => {
      calls.push('start');
      return new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
    },
    getFrame: async () => {
      calls.push('get');
      const next = frames.shift() ?? new Uint8Array();
      if (next instanceof Error) throw next;
      return next;
    },
    stopCapture: async () => {
      calls.push('stop');
    },
  };
  return { host, frames, calls, start: () => settle!.resolve(), refuse: (e: unknown) => settle!.reject(e) };
}

function page() {
  let hidden = false;
  let n = 0;
  const live = new Set<string>();
  const types: string[] = [];
  const p: MirrorPage = {
    hidden: () => hidden,
    createUrl: (blob) => {
      types.push(blob.type);
      const url = `blob:frame-${++n}`;
      live.add(url);
      return url;
    },
    revokeUrl: (url) => void live.delete(url),
  };
  return { page: p, live, types, hide: (h: boolean) => (hidden = h) };
}

const gets = (calls: string[]) => calls.filter((c) => c === 'get').length;

describe('the mirror feed', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('polls at once and every 33 ms, shows each frame once, keeps at most the newest URL', async () => {
    const { host, frames, calls, start } = scriptedHost();
    const { page: p, live, types } = page();
    const shown: string[] = [];
    const end = startMirrorFeed(host, p, { frame: (u) => shown.push(u), failed: () => {} });
    expect(calls).toEqual(['start']);
    await vi.advanceTimersByTimeAsync(100);
    expect(gets(calls)).toBe(0); // nothing before the start returned
    start();
    await vi.advanceTimersByTimeAsync(0);
    expect(gets(calls)).toBe(1);
    expect(shown).toEqual([]); // an empty reply changes nothing
    frames.push(new Uint8Array([0xff, 0xd8, 1]), new Uint8Array([0xff, 0xd8, 2]));
    await vi.advanceTimersByTimeAsync(33);
    expect(shown).toEqual(['blob:frame-1']);
    await vi.advanceTimersByTimeAsync(33);
    expect(shown).toEqual(['blob:frame-1', 'blob:frame-2']);
    expect([...live]).toEqual(['blob:frame-2']);
    expect(types).toEqual(['image/jpeg', 'image/jpeg']);
    await vi.advanceTimersByTimeAsync(33 * 10);
    expect(gets(calls)).toBe(13);
    end();
    expect(live.size).toBe(0);
    await vi.advanceTimersByTimeAsync(33 * 10);
    expect(gets(calls)).toBe(13);
    expect(calls.filter((c) => c === 'stop')).toEqual(['stop']);
  });

  it('asks nothing while the page is hidden, and shows the newest frame after', async () => {
    const { host, frames, calls, start } = scriptedHost();
    const { page: p, hide } = page();
    const shown: string[] = [];
    const end = startMirrorFeed(host, p, { frame: (u) => shown.push(u), failed: () => {} });
    start();
    await vi.advanceTimersByTimeAsync(0);
    hide(true);
    const before = gets(calls);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(gets(calls)).toBe(before);
    frames.push(new Uint8Array([9]));
    hide(false);
    await vi.advanceTimersByTimeAsync(33);
    expect(shown).toEqual(['blob:frame-1']);
    end();
  });

  it('a failed start shows its text and never polls; the removal still stops', async () => {
    const { host, calls, refuse } = scriptedHost();
    const failures: string[] = [];
    const end = startMirrorFeed(host, page().page, { frame: () => {}, failed: (e) => failures.push(e) });
    refuse('poisoned lock: another task failed inside');
    await vi.advanceTimersByTimeAsync(1000);
    expect(failures).toEqual(['poisoned lock: another task failed inside']);
    expect(gets(calls)).toBe(0);
    end();
    expect(calls).toEqual(['start', 'stop']);
  });

  it('removed while the start is pending: the capture is stopped as soon as the start returns', async () => {
    const { host, calls, start } = scriptedHost();
    const end = startMirrorFeed(host, page().page, { frame: () => {}, failed: () => {} });
    end();
    expect(calls).toEqual(['start']);
    start();
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls).toEqual(['start', 'stop']);
  });

  it('a failed poll is logged, the last frame stays and the next poll tries again', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { host, frames, start } = scriptedHost();
    const shown: string[] = [];
    const end = startMirrorFeed(host, page().page, { frame: (u) => shown.push(u), failed: () => {} });
    frames.push(new Uint8Array([1]), new Error('bridge gone'), new Uint8Array([2]));
    start();
    await vi.advanceTimersByTimeAsync(66);
    expect(shown).toEqual(['blob:frame-1', 'blob:frame-2']);
    expect(error).toHaveBeenCalledWith('[MirrorCanvas] get_frame failed', new Error('bridge gone'));
    end();
    error.mockRestore();
  });

  // The switch-on plugs the monitor in after the mirror appeared: its first capture found no
  // monitor and ended, so the report starts it once more, unless frames come already.
  it.each([
    { when: 'after the start returned, no frame yet', reportBeforeStart: false, frameFirst: false, restarts: true },
    { when: 'while the start is pending', reportBeforeStart: true, frameFirst: false, restarts: true },
    { when: 'with frames already shown', reportBeforeStart: false, frameFirst: true, restarts: false },
  ])('a monitor reported ready $when: restarted $restarts', async ({ reportBeforeStart, frameFirst, restarts }) => {
    const { host, frames, calls, start } = scriptedHost();
    let report: (() => void) | null = null;
    const ready = (listener: () => void) => {
      report = listener;
      return () => (report = null);
    };
    const end = startMirrorFeed(host, page().page, { frame: () => {}, failed: () => {} }, 33, ready);
    if (frameFirst) frames.push(new Uint8Array([1]));
    if (reportBeforeStart) report!();
    start();
    await vi.advanceTimersByTimeAsync(40);
    if (!reportBeforeStart) report!();
    await vi.advanceTimersByTimeAsync(40);
    const lifecycle = calls.filter((c) => c !== 'get');
    expect(lifecycle).toEqual(restarts ? ['start', 'stop', 'start'] : ['start']);
    end();
    expect(report).toBeNull();
  });
});
