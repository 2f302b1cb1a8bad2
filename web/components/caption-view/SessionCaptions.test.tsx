import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, registerSessionSeams, resetSessionSeams, sessionSeams, SessionProvider } from '@/lib/session';
import { createSessionTranscript, registerSessionTranscript } from '@/lib/session-events/session-transcript';
import { SessionCaptions } from './SessionCaptions';

const chat = (contentIndex: number, text: string) => ({ contentIndex, content: [{ text }] });

describe('the session captions fed through the engine seams', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    registerSessionSeams({ languageCode: (name) => ({ English: 'en', 한국어: 'ko' })[name] });
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    resetSessionSeams();
    window.localStorage.clear();
  });

  function setup() {
    const store = createSessionStore({ clientSessionId: 'webrtc-9-x', elapsedSeconds: 65 });
    const levels: Array<[string, number]> = [];
    store.setActions({ ...store.actions, setLevel: (source, level) => levels.push([source, level]) });
    const session = createSessionTranscript(store);
    const unplug = registerSessionTranscript(session);
    render(
      <LanguageProvider>
        <SessionProvider store={store}>
          <SessionCaptions model={session.model} />
        </SessionProvider>
      </LanguageProvider>,
    );
    const send = (source: 'mic' | 'desktop', event: unknown) =>
      act(() => {
        sessionSeams().handleSessionEvent(source, JSON.stringify(event));
        vi.advanceTimersByTime(20);
      });
    return { session, levels, send, unplug };
  }

  it('types the interpretation of a new segment into a right-hand bubble and serves the stop', () => {
    const { session, levels, send, unplug } = setup();
    send('mic', { type: 'response.user_transcript.done', chat_history: [chat(0, 'Good morning')] });
    send('mic', { type: 'response.user_transcript.done', chat_history: [chat(0, 'Good morning'), chat(1, 'Welcome')] });
    send('desktop', { type: 'response.input_audio_stats', vad: 0.3 });
    send('mic', { type: 'response.audio_transcript.delta', content_index: 1, transcript: '환영', detected_language: 'ko', translation_target: 'ko' });

    const bubble = document.querySelector('[data-caption-index="1"]')!;
    expect(bubble.getAttribute('data-side')).toBe('right');
    expect(bubble.querySelector('[data-interpretation]')!.textContent).toMatch(/^환?█$/);
    act(() => void vi.advanceTimersByTime(100));
    expect(bubble.querySelector('[data-interpretation]')!.textContent).toBe('환영');
    expect(session.model.transcriptionArray[0]).toMatchObject({ sessionId: 'webrtc-9-x', timestamp: '01 : 05' });
    expect(levels).toEqual([['desktop', 0.3]]);

    send('mic', { type: 'response.audio_transcript.done', content_index: 1, transcript: '환영합니다' });
    expect(sessionSeams().transcript.untranslatedIndices()).toEqual([0]);
    expect(sessionSeams().transcript.textAt(0)).toBe('Good morning');
    sessionSeams().transcript.clearSegmentKeys();
    send('mic', { type: 'response.user_transcript.done', chat_history: [chat(0, 'Next recording')] });
    expect(session.model.transcriptionArray.map((e) => e.text)).toEqual(['Good morning', 'Welcome', 'Next recording']);

    unplug();
    send('mic', { type: 'response.user_transcript.done', chat_history: [chat(5, 'after unplugging')] });
    expect(session.model.transcriptionArray).toHaveLength(3);
  });
});
