// The set-up of a suite that calls the REST service as a signed-in user in the desktop shell
// (fake host, stored access token "a1"), on fake timers. With an event name, every detail of
// that window event raised during a test is collected in `events`.
import { afterEach, beforeEach, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { resetTokenMemoryForTests, setStoredToken } from '../token-store';

export function signedInSuite(eventName?: string): { events: unknown[] } {
  const suite = { events: [] as unknown[] };
  const collect = (e: Event) => suite.events.push((e as CustomEvent).detail);
  let host: FakeHost;
  beforeEach(() => {
    vi.useFakeTimers();
    resetTokenMemoryForTests();
    host = installFakeHost();
    setStoredToken('accessToken', 'a1', 86400);
    suite.events = [];
    if (eventName) window.addEventListener(eventName, collect);
  });
  afterEach(() => {
    if (eventName) window.removeEventListener(eventName, collect);
    host.uninstall();
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });
  return suite;
}
