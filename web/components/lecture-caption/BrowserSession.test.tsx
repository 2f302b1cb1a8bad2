import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeRest } from '@/lib/auth/testing/fake-rest';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { createSessionTranscript } from '@/lib/session-events/session-transcript';
import { BrowserSession } from './BrowserSession';

vi.mock('next/navigation', () => ({ useSearchParams: () => new URLSearchParams(), useRouter: () => ({ push: () => {} }) }));
vi.mock('@/components/control-bar/SessionControlBar', () => ({ SessionControlBar: () => <div data-control-bar-stub="" /> }));
vi.mock('@/lib/mic-selection/use-mic-devices', () => ({ useMicDevices: () => ({ devices: [], loading: false, refresh: async () => {} }) }));

const chat = (contentIndex: number, text: string) => ({ contentIndex, content: [{ text }] });

beforeEach(() => {
  vi.useFakeTimers();
  resetTokenMemoryForTests();
  setStoredToken('accessToken', 'a1', 86400);
  installFakeRest({ '/api/user/credit': [{ status: 200, body: { minLeft: 30, totalCredits: 60 } }] });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  window.localStorage.clear();
});

describe('the browser session', () => {
  it('shows the header over the live captions and the control bar; the summary tab hides the captions', async () => {
    window.localStorage.setItem('lc_text_font_size', '20');
    const store = createSessionStore({ clientSessionId: 'webrtc-9-x' });
    const session = createSessionTranscript(store);
    render(
      <LanguageProvider>
        <SessionProvider store={store}>
          <BrowserSession model={session.model} onRecordRoute={false} />
        </SessionProvider>
      </LanguageProvider>,
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    act(() => {
      session.handleSessionEvent('mic', JSON.stringify({ type: 'response.user_transcript.done', chat_history: [chat(0, 'Good morning')] }));
      vi.advanceTimersByTime(20);
    });
    const transcriptLine = () => document.querySelector<HTMLElement>('[data-caption-list] [data-transcript]');
    expect(transcriptLine()?.textContent).toBe('Good morning');
    expect(transcriptLine()!.style.fontSize).toBe('16px');

    fireEvent.click(screen.getByRole('button', { name: 'Increase font size' }));
    expect(transcriptLine()!.style.fontSize).toBe('19px');
    expect(window.localStorage.getItem('lc_text_font_size')).toBe('24');

    const parts = [...document.querySelectorAll('[data-browser-header], [data-caption-tabs], [data-control-bar-stub]')];
    expect(parts.map((el) => el.tagName)).toEqual(['HEADER', 'SECTION', 'DIV']);
    act(() => store.set({ activeTab: 'summary' }));
    expect(document.querySelector('[data-caption-list]')).toBeNull();
  });
});
