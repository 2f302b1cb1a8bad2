import { afterEach, describe, expect, it, vi } from 'vitest';
import { createSessionStore } from '@/lib/session/session-store';
import { MAX_SEGMENT_TEXT } from './event-fields';
import { createSessionEventHandler } from './session-event-handler';
import { createSessionTranscript } from './session-transcript';
import { TRANSCRIPT_TEXT_BUDGET, TranscriptModel, type TranscriptModelOptions } from './transcript-model';

afterEach(() => vi.restoreAllMocks());

function setup(bounds: Pick<TranscriptModelOptions, 'textBudget' | 'maxSegments'> = {}) {
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const model = new TranscriptModel({ timestamp: () => '00 : 01', sessionId: () => 'webrtc-1-abc', scheduleFrame: (f) => f(), ...bounds });
  const handle = createSessionEventHandler({ model, outputLanguage: () => ({ code: 'ko' }) });
  const said = (index: number, text: string) =>
    handle('mic', JSON.stringify({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: index, content: [{ text }] }] }));
  const translated = (index: number, text: string) =>
    handle('mic', JSON.stringify({ type: 'response.audio_transcript.done', content_index: index, transcript: text }));
  const kept = () => model.transcriptionArray.flatMap((e, i) => (e.text ? [i] : []));
  /** Every character the model holds in its texts, marks and buffers. */
  const held = () =>
    [...model.transcriptionArray, ...model.interpretationArray].reduce((n, e) => n + e.text.length, 0)
    + [...model.translatedContentRef.values(), ...model.deltaBuffers.values()].reduce((n, t) => n + t.length, 0);
  const warned = (text: string) => warn.mock.calls.filter((c) => String(c[0]).includes(text)).length;
  return { model, handle, said, translated, kept, held, warned };
}

const caption = (index: number, fill: string) => `${index} `.padEnd(MAX_SEGMENT_TEXT, fill);

describe('what the transcript keeps in memory', () => {
  it('a flood of the longest captions keeps the newest within the budget; the oldest are emptied in place', () => {
    const t = setup();
    const count = 300;
    for (let i = 0; i < count; i++) {
      t.said(i, caption(i, 'o'));
      t.translated(i, caption(i, 't'));
    }
    expect(t.held()).toBeLessThanOrEqual(TRANSCRIPT_TEXT_BUDGET);
    // No index moved: each entry still carries its segment's content index.
    expect(t.model.transcriptionArray.map((e) => e.contentIndex)).toEqual([...Array(count).keys()]);
    expect(t.model.interpretationArray).toHaveLength(count);
    // The newest, contiguous to the end, are whole; every older one is empty, with no mark.
    const kept = t.kept();
    expect(kept.length).toBeGreaterThan(10);
    expect(kept).toEqual([...Array(kept.length).keys()].map((k) => count - kept.length + k));
    expect(t.model.transcriptionArray[count - 1].text).toBe(caption(count - 1, 'o'));
    expect(t.model.interpretationArray[count - 1].text).toBe(caption(count - 1, 't'));
    expect(t.model.interpretationArray[0].text).toBe('');
    expect(t.model.translatedContentRef.has(0)).toBe(false);
    expect(t.warned('[Transcript] memory bound reached')).toBe(1);
  });

  it('events for a released segment change nothing, and the stop does not translate it', () => {
    const store = createSessionStore({ clientSessionId: 'webrtc-1-abc' });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const session = createSessionTranscript(store, { scheduleFrame: (f) => f(), micPeerConnection: () => null });
    const send = (event: unknown) => session.handleSessionEvent('mic', JSON.stringify(event));
    const said = (index: number, text: string) =>
      send({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: index, content: [{ text }] }] });
    const count = Math.ceil(TRANSCRIPT_TEXT_BUDGET / (2 * MAX_SEGMENT_TEXT)) + 5;
    for (let i = 0; i < count; i++) said(i, caption(i, 'o'));
    const { model, transcript } = session;
    expect(model.isReleased(0)).toBe(true);

    said(0, 'late original');
    send({ type: 'response.inter_transcript.done', inter_history: [{ contentIndex: 0, content: [{ text: 'late interim' }] }, { contentIndex: 1, content: [{ text: 'x' }] }] });
    send({ type: 'response.audio_transcript.delta', content_index: 0, transcript: 'late piece' });
    send({ type: 'response.audio_transcript.done', content_index: 0, transcript: 'late translation' });
    send({ type: 'response.speaker_badge.update', content_index: 0, speaker_num: 2 });
    expect([model.transcriptionArray[0].text, model.interpretationArray[0].text, model.transcriptionArray[0].speakerNum]).toEqual(['', '', undefined]);
    expect([model.translatedContentRef.has(0), model.deltaBuffers.has(0), model.transcriptionArray.length]).toEqual([false, false, count]);
    // Only the kept segments are left for the stop's translations.
    const untranslated = transcript.untranslatedIndices();
    expect(untranslated[0]).toBeGreaterThan(0);
    expect(untranslated.at(-1)).toBe(count - 1);
    expect(untranslated.every((i) => !model.isReleased(i))).toBe(true);
    // A new segment still gets the next index.
    said(count, 'new');
    expect(model.transcriptionArray[count].text).toBe('new');
    expect(warn).toHaveBeenCalledTimes(1);
  });

  it('the newest segment stays whole however long; a growth anywhere releases the oldest first', () => {
    const t = setup({ textBudget: 100 });
    t.said(0, 'a'.repeat(40));
    t.said(1, 'b'.repeat(40));
    // Each counts its original twice (the interpretation shows it until translated).
    expect(t.kept()).toEqual([1]);
    t.said(2, 'c'.repeat(300));
    expect(t.kept()).toEqual([2]);
    t.said(3, 'd'.repeat(10));
    t.said(4, 'e'.repeat(10));
    expect(t.kept()).toEqual([3, 4]);
    t.translated(3, 'D'.repeat(70));
    expect(t.kept()).toEqual([4]);
  });

  it('holds at most its most segments: a new one makes the oldest give way, the lists stay aligned with their marks, buffers and keys', () => {
    const t = setup({ maxSegments: 3 });
    const delta = (index: number, text: string) =>
      t.handle('mic', JSON.stringify({ type: 'response.audio_transcript.delta', content_index: index, transcript: text }));
    for (let i = 0; i < 3; i++) t.said(i, `segment ${i}`);
    t.translated(1, 'deuxième');
    delta(2, 'troi');
    t.said(3, 'segment 3');
    expect(t.model.transcriptionArray.map((e) => e.text)).toEqual(['segment 1', 'segment 2', 'segment 3']);
    expect(t.model.interpretationArray.map((e) => e.text)).toEqual(['deuxième', 'troi', 'segment 3']);
    expect(t.model.droppedSegments).toBe(1);
    expect([Object.fromEntries(t.model.translatedContentRef), Object.fromEntries(t.model.deltaBuffers)]).toEqual([{ 0: 'segment 1' }, { 1: 'troi' }]);
    // Later events find their segments where they moved to.
    delta(2, 's');
    t.said(3, 'segment 3, finished');
    expect(t.model.interpretationArray.map((e) => e.text)).toEqual(['deuxième', 'trois', 'segment 3, finished']);
    // A new caption is never refused, however many came before.
    for (let i = 4; i < 10; i++) t.said(i, `segment ${i}`);
    expect(t.model.transcriptionArray.map((e) => e.contentIndex)).toEqual([7, 8, 9]);
    expect(t.model.interpretationArray).toHaveLength(3);
    expect([t.model.droppedSegments, t.model.translatedContentRef.size, t.model.deltaBuffers.size]).toEqual([7, 0, 0]);
    expect(t.warned('[Transcript] 3 segments held: the oldest give way')).toBe(1);
  });

  it('a reopened document that holds the most segments already keeps its newest and takes a new caption', () => {
    const t = setup({ maxSegments: 4 });
    const entry = (text: string) => ({ role: 'user' as const, text, timestamp: '' });
    const stored = ['a', 'b', 'c', 'd', 'e', 'f'];
    t.model.restore({
      transcription: stored.map(entry),
      interpretation: stored.map((c) => entry(c.toUpperCase())),
      marks: new Map(stored.map((c, i) => [i, c])),
      keys: stored.map((_, i) => ({ source: 'mic' as const, contentIndex: i, index: i, sessionId: 'stored' })),
    });
    expect(t.model.transcriptionArray.map((e) => e.text)).toEqual(['c', 'd', 'e', 'f']);
    expect([t.model.droppedSegments, Object.fromEntries(t.model.translatedContentRef)]).toEqual([2, { 0: 'c', 1: 'd', 2: 'e', 3: 'f' }]);
    t.said(0, 'new');
    expect(t.model.transcriptionArray.map((e) => e.text)).toEqual(['d', 'e', 'f', 'new']);
    expect(t.model.interpretationArray.map((e) => e.text)).toEqual(['D', 'E', 'F', 'new']);
    expect(t.model.droppedSegments).toBe(3);
  });

  it('a released segment lets go of the interpretation it was still gathering: the memory, and what a reopened document shows', () => {
    const t = setup({ textBudget: 100 });
    const delta = (index: number, text: string) =>
      t.handle('mic', JSON.stringify({ type: 'response.audio_transcript.delta', content_index: index, transcript: text }));
    t.said(0, 'first');
    delta(0, 'p'.repeat(40));
    t.said(1, 'x'.repeat(30));
    expect(t.model.isReleased(0)).toBe(true);
    // All that is held is the newest segment's original, twice (the interpretation shows it).
    expect(t.held()).toBe(2 * 30);
    // The document's stored segments load in front of the running recording, which then
    // continues its unfinished segment: it shows the new piece alone, not what was let go.
    t.model.restore({ transcription: [{ role: 'user', text: 'stored', timestamp: '' }], interpretation: [{ role: 'user', text: 'STORED', timestamp: '' }], marks: new Map(), keys: [] });
    delta(0, 'q');
    expect(t.model.interpretationArray.map((e) => e.text)).toEqual(['STORED', 'q', 'x'.repeat(30)]);
  });

  it('a stored document larger than the budget keeps its newest segments; emptying the model starts the count afresh', () => {
    const t = setup({ textBudget: 100 });
    const entry = (text: string) => ({ role: 'user' as const, text, timestamp: '' });
    const stored = ['a', 'b', 'c', 'd'].map((c) => entry(c.repeat(20)));
    t.model.restore({ transcription: stored, interpretation: stored.map((e) => entry(e.text.toUpperCase())), marks: new Map(), keys: [] });
    expect(t.kept()).toEqual([2, 3]);
    t.model.reset();
    t.said(0, 'x'.repeat(45));
    t.said(1, 'y'.repeat(5));
    expect(t.kept()).toEqual([0, 1]);
  });
});
