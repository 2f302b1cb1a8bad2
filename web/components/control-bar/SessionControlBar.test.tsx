import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { SessionControlBar } from './SessionControlBar';

vi.mock('next/navigation', () => ({ useSearchParams: () => new URLSearchParams(), useRouter: () => ({ push: () => {} }) }));
vi.mock('@/lib/mic-selection/use-mic-devices', () => ({ useMicDevices: () => ({ devices: [], loading: false, refresh: async () => {} }) }));
vi.mock('@/components/providers/AudioPermissionProvider', () => ({ useAudioPermissionContext: () => ({ permissionState: 'granted' }) }));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the record button on the session', () => {
  it('eases its level fill a fifth of the way per frame while recording and empties it at the end', async () => {
    const store = createSessionStore({});
    render(
      <LanguageProvider>
        <SessionProvider store={store}>
          <SessionControlBar onRecordRoute />
        </SessionProvider>
      </LanguageProvider>,
    );
    const fill = () => document.querySelector<HTMLElement>('[data-level-fill="mic"]');
    act(() => store.set({ phase: 'recording', isAudioRecording: true, isDataChannelReady: true }));
    act(() => store.set({ levels: { mic: 1, desktop: 0 } }));
    const heights: string[] = [];
    for (let frame = 0; frame < 3; frame++) {
      await act(() => vi.advanceTimersByTimeAsync(17));
      heights.push(fill()!.style.height);
    }
    expect(heights).toEqual(['20%', '36%', '49%']);

    act(() => store.set({ phase: 'idle', isAudioRecording: false }));
    await act(() => vi.advanceTimersByTimeAsync(17));
    expect(fill()?.style.height ?? '0%').toBe('0%');
  });
});
