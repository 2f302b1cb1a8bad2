import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startTrafficPoll, TRAFFIC_POLL_MS } from './traffic-poll';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

type Answer = number | { error: string };

function run(positions: Answer[], apps: Array<string[] | { error: string }>, listsConsumers = true) {
  const seen: boolean[] = [];
  let pos = 0;
  let app = 0;
  const appCalls: number[] = [];
  const stop = startTrafficPoll({
    consumerPos: async () => {
      const answer = positions[Math.min(pos++, positions.length - 1)];
      if (typeof answer === 'object') throw answer.error;
      return answer;
    },
    consumerApps: async () => {
      appCalls.push(pos);
      const answer = apps[Math.min(app++, apps.length - 1)];
      if (!Array.isArray(answer)) throw answer.error;
      return answer;
    },
    listsConsumers,
    onTrafficActive: (active) => seen.push(active),
  });
  return { seen, stop, appCalls };
}

async function ticks(n: number) {
  for (let i = 0; i < n; i++) await vi.advanceTimersByTimeAsync(TRAFFIC_POLL_MS);
}

describe('the traffic poll behind the status dot', () => {
  it.each<[string, Answer[], Array<string[] | { error: string }>, boolean, boolean[]]>([
    ['an advancing position with a program on it', [100, 100, 2020], [['zoom']], true, [false, false, true]],
    ['the ring not open', [-1, -1, 2020], [['zoom']], true, [false, false, false]],
    ['a position that falls back', [500, 100, 200], [['zoom']], true, [false, false, true]],
    ['no program on the virtual microphone', [100, 200, 300], [[]], true, [false, false, false]],
    ['a failing consumer list counts as present', [100, 200, 300], [{ error: 'scan failed' }], true, [false, true, true]],
    ['a failed read changes nothing', [100, { error: 'ring gone' }, 300], [['zoom']], true, [false, true]],
    ['without a consumer list every program counts as present', [100, 200], [[]], false, [false, true]],
  ])('%s', async (_name, positions, apps, lists, want) => {
    const poll = run(positions, apps, lists);
    await ticks(positions.length);
    expect(poll.seen).toEqual(want);
    poll.stop();
  });

  it('asks for the consumer list at once and on every third poll, and after the stop for nothing', async () => {
    const poll = run([100, 200, 300, 400, 500, 600, 700], [['zoom']]);
    await ticks(6);
    // At start, then on polls 3 and 6, before their position read.
    expect(poll.appCalls).toEqual([0, 2, 5]);
    poll.stop();
    const seen = poll.seen.length;
    await ticks(3);
    expect(poll.seen.length).toBe(seen);
    expect(poll.appCalls).toEqual([0, 2, 5]);
  });

  it('an answer that arrives after the stop is dropped', async () => {
    let release: (pos: number) => void = () => {};
    const seen: boolean[] = [];
    const stop = startTrafficPoll({
      consumerPos: () => new Promise<number>((resolve) => { release = resolve; }),
      consumerApps: async () => ['zoom'],
      listsConsumers: true,
      onTrafficActive: (active) => seen.push(active),
    });
    await ticks(1);
    stop();
    release(100);
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toEqual([]);
  });
});
