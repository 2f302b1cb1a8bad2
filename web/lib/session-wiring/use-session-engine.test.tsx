import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { webRtcServers } from '@/lib/config/app-config';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider } from '@/lib/i18n/LanguageProvider';
import type { SessionStore } from '@/lib/session/session-store';
import { CLOSE_REQUESTED_EVENT, useSessionEngine } from './use-session-engine';

const router = vi.hoisted(() => ({ replace: vi.fn(), push: vi.fn() }));
vi.mock('next/navigation', () => ({
  useRouter: () => router,
  usePathname: () => '/r',
  useSearchParams: () => new URLSearchParams(window.location.search),
}));

let host: FakeHost | null = null;
afterEach(() => {
  cleanup();
  host?.uninstall();
  host = null;
  vi.unstubAllGlobals();
});

function mount(): { store: () => SessionStore; events: boolean[] } {
  let store: SessionStore | null = null;
  const events: boolean[] = [];
  window.addEventListener('lc-recording-changed', (e) => events.push((e as CustomEvent).detail.recording));
  function Probe() {
    store = useSessionEngine({ userData: null }).store;
    return null;
  }
  render(<LanguageProvider><Probe /></LanguageProvider>);
  return { store: () => store!, events };
}

describe('the engine on the page', () => {
  it('in the shell: the beta channel moves the base, the recording flag goes out at mount, an idle close is not held', async () => {
    const fetch = vi.fn(async (url: string) => Response.json(url.endsWith('/min-version') ? { minVersion: '0.7.0' } : { iceServers: [] }));
    vi.stubGlobal('fetch', fetch);
    host = installFakeHost({ get_app_channel: { value: 'beta' }, 'plugin:app|version': { value: '0.7.0' } });
    const { store, events } = mount();
    await waitFor(() => expect(store().get()).toMatchObject({ appChannel: 'beta', webRtcBase: webRtcServers[1].value, appVersion: '0.7.0' }));
    expect(store().get().isUpdateDialogOpen).toBe(false);
    expect(events[0]).toBe(false);

    await waitFor(() => expect(host!.listenerCount(CLOSE_REQUESTED_EVENT)).toBe(1));
    act(() => host!.emit(CLOSE_REQUESTED_EVENT, {}));
    await waitFor(() => expect(host!.commands()).toContain('plugin:window|destroy'));
  });

  it('outside the shell the base stays the default one and the channel stable', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Response.json({ iceServers: [] })));
    const { store } = mount();
    await waitFor(() => expect(store().get().webRtcBase).toBe(webRtcServers[0].value));
    expect(store().get().appChannel).toBe('stable');
  });

  it('the fullscreen flag goes out at mount and on each change of it only; ratio and flag are stored', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Response.json({ iceServers: [] })));
    localStorage.setItem('lc_last_settings', JSON.stringify({ isFullscreenMode: true, fullscreenSplitRatio: 1, other: 'kept' }));
    const flags: unknown[] = [];
    const listener = (e: Event) => flags.push((e as CustomEvent).detail);
    window.addEventListener('lc-fullscreen-mode-changed', listener);
    try {
      const { store } = mount();
      expect(flags).toEqual([{ enabled: true }]);
      expect(store().get().settings.fullscreenSplitRatio).toBe(0.65);
      act(() => store().actions.updateSettings({ fullscreenSplitRatio: 0.4 }));
      act(() => store().actions.updateSettings({ isFullscreenMode: false }));
      act(() => store().actions.updateSettings({ isFullscreenMode: false }));
      expect(flags).toEqual([{ enabled: true }, { enabled: false }]);
      expect(JSON.parse(localStorage.getItem('lc_last_settings')!)).toMatchObject({
        isFullscreenMode: false,
        fullscreenSplitRatio: 0.4,
        other: 'kept',
      });
    } finally {
      window.removeEventListener('lc-fullscreen-mode-changed', listener);
      localStorage.clear();
    }
  });

  it('at mount the sessions a killed run left are released once, each at its own server, and leave the record once answered', async () => {
    const calls: string[] = [];
    let answer: () => void = () => {};
    const answered = new Promise<void>((resolve) => { answer = resolve; });
    vi.stubGlobal('fetch', vi.fn(async (url: string, init?: RequestInit) => {
      if (init?.method !== 'POST') return Response.json({ iceServers: [] });
      calls.push(`${url} ${init.body} keepalive=${init.keepalive}`);
      await answered;
      return Response.json({});
    }));
    const beta = webRtcServers[1].value;
    localStorage.setItem('lc_live_sessions', JSON.stringify([
      { id: 'be-left', base: beta, page: 'page-earlier' },
      { id: 'be-foreign', base: 'https://elsewhere.test', page: 'page-earlier' },
    ]));
    const recorded = () => (JSON.parse(localStorage.getItem('lc_live_sessions') ?? '[]') as Array<{ id: string }>).map((e) => e.id);
    try {
      mount();
      await waitFor(() => expect(calls).toHaveLength(1));
      expect(calls).toEqual([`${beta}/api/webrtc/cleanup {"backendSessionId":"be-left"} keepalive=true`]);
      expect(recorded()).toEqual(['be-left']);
      // A second session component of the same page, while the release is still unanswered, finds nothing left.
      mount();
      await act(async () => {});
      expect(calls).toHaveLength(1);
      answer();
      await waitFor(() => expect(recorded()).toEqual([]));
    } finally {
      localStorage.clear();
    }
  });
});
