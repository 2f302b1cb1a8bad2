import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeRest } from '@/lib/auth/testing/fake-rest';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { SupportUnreadContext, useSupportUnread, useSupportUnreadCounter } from '@/lib/support/use-support-unread';
import { ControlBar } from './ControlBar';

const COUNT = '/api/support/unread-count';
// Written out rather than taken from the code, so that another interval fails.
const MINUTE_MS = 60_000;

function Bar() {
  const unread = useSupportUnread();
  return <ControlBar onSettingsClick={() => {}} settingsBadge={unread.count > 0} />;
}
function Session({ active }: { active: boolean }) {
  const unread = useSupportUnreadCounter(active);
  return <SupportUnreadContext.Provider value={unread}><Bar /></SupportUnreadContext.Provider>;
}

beforeAll(() => {
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
});
beforeEach(() => {
  vi.useFakeTimers();
  resetTokenMemoryForTests();
  setStoredToken('accessToken', 'a1', 86400);
  document.cookie = 'accessToken=signed-in; path=/';
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  document.cookie = 'accessToken=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT';
});

const store = createSessionStore();
const dot = () => document.querySelector('[data-settings-badge]') !== null;
const pass = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe('the settings button\'s unread dot', () => {
  it('follows the service within one poll and the polling ends with the session component', async () => {
    const rest = installFakeRest({ [COUNT]: [{ status: 200, body: { data: { count: 0 } } }, { status: 200, body: { data: { count: 2 } } }, { status: 200, body: { data: { count: 0 } } }] });
    const view = render(<LanguageProvider><SessionProvider store={store}><Session active /></SessionProvider></LanguageProvider>);
    await pass(0);
    expect([rest.to(COUNT).length, dot()]).toEqual([1, false]);
    await pass(MINUTE_MS);
    expect(dot()).toBe(true);
    await pass(MINUTE_MS);
    expect(dot()).toBe(false);
    view.unmount();
    await pass(MINUTE_MS * 3);
    expect(rest.to(COUNT)).toHaveLength(3);
  });

  it('asks nothing and shows no dot without a signed-in user in the shell', async () => {
    const rest = installFakeRest({ [COUNT]: [{ status: 200, body: { data: { count: 4 } } }] });
    const view = render(<LanguageProvider><SessionProvider store={store}><Session active={false} /></SessionProvider></LanguageProvider>);
    await pass(MINUTE_MS * 2);
    expect([rest.to(COUNT).length, dot()]).toEqual([0, false]);
    view.rerender(<LanguageProvider><SessionProvider store={store}><Session active /></SessionProvider></LanguageProvider>);
    await pass(0);
    expect(dot()).toBe(true);
    view.rerender(<LanguageProvider><SessionProvider store={store}><Session active={false} /></SessionProvider></LanguageProvider>);
    await pass(0);
    expect(dot()).toBe(false);
  });
});
