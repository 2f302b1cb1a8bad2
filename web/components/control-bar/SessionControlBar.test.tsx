import { act, cleanup, render } from '@testing-library/react';
import { Profiler } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionCaptions } from '@/components/caption-view/SessionCaptions';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { fakeEngine } from '@/lib/session/testing/fake-engine';
import { createSessionTranscript } from '@/lib/session-events/session-transcript';
import { SessionControlBar } from './SessionControlBar';

vi.mock('next/navigation', () => ({ useSearchParams: () => new URLSearchParams(), useRouter: () => ({ push: () => {} }) }));
vi.mock('@/lib/mic-selection/use-mic-devices', () => ({ useMicDevices: () => ({ devices: [], loading: false, refresh: async () => {} }) }));
vi.mock('@/lib/audio-permission/audio-permission-context', () => ({ useAudioPermissionContext: () => ({ permissionState: 'granted' }) }));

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
    act(() => store.levels.set('mic', 1));
    const levels: string[] = [];
    for (let frame = 0; frame < 3; frame++) {
      await act(() => vi.advanceTimersByTimeAsync(17));
      levels.push(fill()!.style.transform);
    }
    expect(levels).toEqual(['scaleY(0.2)', 'scaleY(0.36)', 'scaleY(0.49)']);

    act(() => store.set({ phase: 'idle', isAudioRecording: false }));
    await act(() => vi.advanceTimersByTimeAsync(17));
    expect(fill()?.style.transform ?? 'scaleY(0)').toBe('scaleY(0)');
  });
});

describe('voice activity while recording', () => {

  it('moves the level fills without re-rendering the control bar or the captions', async () => {
    const { store } = fakeEngine();
    const session = createSessionTranscript(store);
    const commits: string[] = [];
    const counted = (id: string) => commits.push(id);
    render(
      <LanguageProvider>
        <SessionProvider store={store}>
          <Profiler id="control bar" onRender={counted}><SessionControlBar onRecordRoute /></Profiler>
          <Profiler id="captions" onRender={counted}><SessionCaptions model={session.model} /></Profiler>
        </SessionProvider>
      </LanguageProvider>,
    );
    act(() => store.set({ phase: 'recording', isAudioRecording: true, isDataChannelReady: true }));
    await act(() => vi.advanceTimersByTimeAsync(17));
    commits.length = 0;

    const fill = (source: string) => document.querySelector<HTMLElement>(`[data-level-fill="${source}"]`)!.style.transform;
    for (const [source, vad] of [['mic', 0.5], ['desktop', 1], ['mic', 0.8], ['desktop', 0.2]] as const) {
      act(() => session.handleSessionEvent(source, JSON.stringify({ type: 'response.input_audio_stats', vad })));
      await act(() => vi.advanceTimersByTimeAsync(17));
    }
    expect(commits).toEqual([]);
    expect(fill('mic')).not.toBe('scaleY(0)');
    expect(fill('desktop')).not.toBe('scaleY(0)');
  });
});
