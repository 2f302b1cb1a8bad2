import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';

const route = vi.hoisted(() => ({ pathname: '/' }));
vi.mock('next/navigation', () => ({ usePathname: () => route.pathname }));

import { ShowWindowOnMount } from './ShowWindowOnMount';

let fake: FakeHost;
const shows = () => fake.commands().filter((c) => c === 'plugin:window|show').length;

async function frames(count: number) {
  for (let i = 0; i < count; i++) await act(() => vi.advanceTimersByTimeAsync(16));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
  fake = installFakeHost({ 'plugin:window|show': { error: 'Command plugin:window|show not allowed by ACL' } });
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.useRealTimers();
});

describe('ShowWindowOnMount', () => {
  // path, show requests after two frames, after 3000 ms
  const cases: Array<[string, number, number]> = [
    ['/', 0, 1],
    ['/r', 0, 1],
    ['/login', 1, 2],
    ['/pending-approval', 1, 2],
  ];

  it.each(cases)('on %s', async (path, afterFrames, afterLate) => {
    route.pathname = path;
    render(<ShowWindowOnMount />);
    await frames(2);
    expect(shows()).toBe(afterFrames);
    await act(() => vi.advanceTimersByTimeAsync(2900));
    expect(shows()).toBe(afterFrames);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(shows()).toBe(afterLate);
  });

  it('cancels the pending requests when the route changes', async () => {
    route.pathname = '/login';
    const view = render(<ShowWindowOnMount />);
    route.pathname = '/';
    view.rerender(<ShowWindowOnMount />);
    await act(() => vi.advanceTimersByTimeAsync(3100));
    expect(shows()).toBe(1); // only the late request of "/"
  });

  it('asks nothing outside the desktop shell', async () => {
    fake.uninstall();
    route.pathname = '/login';
    render(<ShowWindowOnMount />);
    await act(() => vi.advanceTimersByTimeAsync(3100));
    expect(fake.calls).toEqual([]);
  });
});
