import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { createSessionTranscript } from '@/lib/session-events/session-transcript';
import { MAX_TRANSCRIPT_SEGMENTS } from '@/lib/session-events/transcript-model';
import { SessionCaptions } from './SessionCaptions';
import { usePublishTalkKey } from './talk-key-slot';

const chat = (contentIndex: number, text: string) => ({ contentIndex, content: [{ text }] });

describe('the session captions fed through the transcript the engine is handed', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    window.localStorage.clear();
  });

  function setup() {
    const store = createSessionStore({ clientSessionId: 'webrtc-9-x', elapsedSeconds: 65 });
    const levels: Array<[string, number]> = [];
    store.setActions({ ...store.actions, setLevel: (source, level) => levels.push([source, level]) });
    const session = createSessionTranscript(store);
    render(
      <LanguageProvider>
        <SessionProvider store={store}>
          <SessionCaptions model={session.model} />
        </SessionProvider>
      </LanguageProvider>,
    );
    const send = (source: 'mic' | 'desktop', event: unknown) =>
      act(() => {
        session.handleSessionEvent(source, JSON.stringify(event));
        vi.advanceTimersByTime(20);
      });
    return { session, levels, send };
  }

  it('types the interpretation of a new segment into a right-hand bubble and serves the stop', () => {
    const { session, levels, send } = setup();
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
    expect(session.transcript.untranslatedIndices()).toEqual([0]);
    expect(session.transcript.textAt(0)).toBe('Good morning');
    session.transcript.clearSegmentKeys();
    send('mic', { type: 'response.user_transcript.done', chat_history: [chat(0, 'Next recording')] });
    expect(session.model.transcriptionArray.map((e) => e.text)).toEqual(['Good morning', 'Welcome', 'Next recording']);
  });
});

describe('captions in a document that holds the most segments', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    window.localStorage.clear();
  });

  it('a reopened document of 50 000 segments shows a new caption after its own, which keep their texts', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const store = createSessionStore({ clientSessionId: 'webrtc-9-x', elapsedSeconds: 65 });
    const session = createSessionTranscript(store);
    const entry = (text: string) => ({ role: 'user' as const, text, timestamp: '00 : 01', lang: 'en' });
    const stored = Array.from({ length: MAX_TRANSCRIPT_SEGMENTS }, (_, i) => `stored ${i}`);
    session.model.restore({
      transcription: stored.map(entry),
      interpretation: stored.map((text) => entry(`저장 ${text.slice(7)}`)),
      marks: new Map(stored.map((text, i) => [i, text])),
      keys: stored.map((_, i) => ({ source: 'mic' as const, contentIndex: i, index: i, sessionId: 'webrtc-1-old' })),
    });
    render(
      <LanguageProvider>
        <SessionProvider store={store}>
          <SessionCaptions model={session.model} />
        </SessionProvider>
      </LanguageProvider>,
    );
    act(() => void vi.advanceTimersByTime(20));
    const bubbles = () => [...document.querySelectorAll('[data-caption-index]')].map((el) =>
      [el.querySelector('[data-transcript]')?.textContent, el.querySelector('[data-interpretation]')?.textContent ?? null]);
    expect(bubbles().at(-1)).toEqual([`stored ${MAX_TRANSCRIPT_SEGMENTS - 1}`, `저장 ${MAX_TRANSCRIPT_SEGMENTS - 1}`]);

    act(() => {
      session.handleSessionEvent('mic', JSON.stringify({ type: 'response.user_transcript.done', chat_history: [chat(0, 'A new caption')] }));
      session.handleSessionEvent('mic', JSON.stringify({ type: 'response.audio_transcript.done', content_index: 0, transcript: '새 자막' }));
      vi.advanceTimersByTime(20);
    });
    act(() => void vi.advanceTimersByTime(15 * 10));
    const shown = bubbles();
    expect(shown.at(-1)).toEqual(['A new caption', '새 자막']);
    // The stored captions before it are whole and typed no more: they only moved.
    expect(shown.slice(-3, -1)).toEqual([
      [`stored ${MAX_TRANSCRIPT_SEGMENTS - 2}`, `저장 ${MAX_TRANSCRIPT_SEGMENTS - 2}`],
      [`stored ${MAX_TRANSCRIPT_SEGMENTS - 1}`, `저장 ${MAX_TRANSCRIPT_SEGMENTS - 1}`],
    ]);
    expect(document.querySelectorAll('[data-caption-index] .animate-pulse')).toHaveLength(0);
    expect(session.model.transcriptionArray.length).toBeLessThanOrEqual(MAX_TRANSCRIPT_SEGMENTS);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('the oldest give way'));
  });
});

describe('the hint line of a session', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    window.localStorage.clear();
  });

  const key = { held: false, isHeld() { return this.held; } };
  function TalkKeyOwner() {
    usePublishTalkKey(key);
    return null;
  }

  function setup(recording: boolean) {
    key.held = false;
    const store = createSessionStore({ isAudioRecording: recording, phase: recording ? 'recording' : 'idle' });
    render(
      <LanguageProvider>
        <SessionProvider store={store}>
          <SessionCaptions model={createSessionTranscript(store).model} bar={<TalkKeyOwner />} />
        </SessionProvider>
      </LanguageProvider>,
    );
    const levels = (value: number, forMs: number) => {
      for (let t = 0; t < forMs; t += 50) {
        act(() => {
          window.dispatchEvent(new CustomEvent('lc-mic-rms', { detail: value }));
          vi.advanceTimersByTime(50);
        });
      }
    };
    const settings = (change: object) => act(() => store.set({ settings: { ...store.get().settings, ...change } }));
    const hint = () => document.querySelector('[data-hint-line] span')?.textContent ?? null;
    return { store, levels, settings, hint };
  }

  it('reminds a speaker in push-to-talk mode to hold the key, but not one who holds it', () => {
    const { levels, hint } = setup(true);
    key.held = true;
    levels(0.3, 1000);
    expect(hint()).toBeNull();
    key.held = false;
    levels(0.3, 500);
    expect(hint()).toBe('Speaking? Hold the ] key to talk');
    act(() => void vi.advanceTimersByTime(2500));
    expect(hint()).toBeNull();
  });

  it('says nothing before a recording: no reminder, no warning, and the start hint instead', () => {
    const { levels, settings, hint } = setup(false);
    settings({ isMicMuted: true });
    levels(0.3, 1000);
    levels(0, 3000);
    expect(hint()).toBeNull();
    expect(document.querySelector('[data-start-hint]')).not.toBeNull();
  });

  it('asks to unmute a muted microphone, then to check a silent one; each closes until it changes', () => {
    const { levels, settings, hint } = setup(true);
    expect(document.querySelector('[data-start-hint]')).toBeNull();
    settings({ isMicMuted: true });
    expect(hint()).toBe('Mic is muted — unmute to be heard');
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(hint()).toBeNull();
    settings({ isMicMuted: false, isPushToTalkEnabled: false });
    levels(0, 2600);
    expect(hint()).toBe('No mic input — check your microphone selection');
    levels(0.01, 100);
    expect(hint()).toBeNull();
  });
});
