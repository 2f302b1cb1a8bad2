import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { UnreadCounter } from './unread-count';

// The count is asked for once a minute; written out here rather than taken from the code, so
// that another interval fails.
const MINUTE_MS = 60_000;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => { resolve = r; });
  return { promise, resolve };
}

describe('the unread count', () => {
  it('asks at once and every minute while active, and follows the answers', async () => {
    const answers = [2, 0, 3];
    const load = vi.fn(async () => answers.shift());
    const counter = new UnreadCounter({ load });
    counter.setActive(true);
    await vi.advanceTimersByTimeAsync(0);
    expect([load.mock.calls.length, counter.count]).toEqual([1, 2]);
    await vi.advanceTimersByTimeAsync(MINUTE_MS - 1);
    expect(load).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(counter.count).toBe(0);
    await vi.advanceTimersByTimeAsync(MINUTE_MS);
    expect(counter.count).toBe(3);
  });

  it.each([
    { name: 'a failure', answer: () => Promise.reject(new Error('500')) },
    { name: 'an answer without a number', answer: async () => undefined },
  ])('$name keeps the count', async ({ answer }) => {
    const load = vi.fn<() => Promise<number | undefined>>().mockResolvedValueOnce(4).mockImplementation(answer);
    const counter = new UnreadCounter({ load });
    counter.setActive(true);
    await vi.advanceTimersByTimeAsync(MINUTE_MS);
    expect([load.mock.calls.length, counter.count]).toEqual([2, 4]);
  });

  it('of two overlapping refreshes only the later answer is taken', async () => {
    const first = deferred<number>();
    const second = deferred<number>();
    const load = vi.fn().mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const counter = new UnreadCounter({ load });
    counter.setActive(true);
    void counter.refresh();
    second.resolve(1);
    await vi.advanceTimersByTimeAsync(0);
    first.resolve(7);
    await vi.advanceTimersByTimeAsync(0);
    expect(counter.count).toBe(1);
  });

  it('stopping zeroes the count, ends the polling and drops an answer under way', async () => {
    const late = deferred<number>();
    const load = vi.fn().mockResolvedValueOnce(5).mockReturnValueOnce(late.promise).mockResolvedValue(9);
    const counter = new UnreadCounter({ load });
    counter.setActive(true);
    await vi.advanceTimersByTimeAsync(MINUTE_MS);
    counter.setActive(false);
    expect(counter.count).toBe(0);
    late.resolve(6);
    await vi.advanceTimersByTimeAsync(MINUTE_MS * 3);
    await counter.refresh();
    expect([load.mock.calls.length, counter.count]).toEqual([2, 0]);
  });
});
