import { beforeEach, describe, expect, it, vi } from 'vitest';
import { MAX_SEGMENT_TEXT } from './event-fields';
import { createSessionEventHandler, type HandleSessionEvent, type OutputLanguage } from './session-event-handler';
import { TranscriptModel, type SegmentSource } from './transcript-model';

type Frame = () => void;

function setup(output: OutputLanguage = { code: 'en', name: 'English' }) {
  const frames: Frame[] = [];
  const model = new TranscriptModel({
    timestamp: () => '00 : 07',
    sessionId: () => 'webrtc-1-abc',
    scheduleFrame: (f) => frames.push(f),
  });
  const levels: Array<[SegmentSource, number]> = [];
  const setParameters = vi.fn(async () => {});
  const sender = { track: { kind: 'audio' }, getParameters: () => ({ encodings: [] as RTCRtpEncodingParameters[] }), setParameters };
  const pc = { getSenders: () => [{ track: { kind: 'video' } }, sender] } as unknown as RTCPeerConnection;
  const handle = createSessionEventHandler({
    model,
    outputLanguage: () => output,
    setLevelTarget: (source, value) => levels.push([source, value]),
    micPeerConnection: () => pc,
  });
  const send = (source: SegmentSource, event: unknown) => handle(source, JSON.stringify(event));
  const flush = () => frames.splice(0).forEach((f) => f());
  return { model, handle, send, flush, frames, levels, setParameters };
}

const chat = (contentIndex: number, text: string) => ({ contentIndex, content: [{ text }] });
const finalEvent = (contentIndex: number, text: string, speaker_num: number | null = null) => ({
  type: 'response.user_transcript.done', chat_history: [chat(0, 'older'), chat(contentIndex, text)], speaker_num,
});
const delta = (content_index: number, transcript: string, extra = {}) => ({ type: 'response.audio_transcript.delta', transcript, content_index, ...extra });
const done = (content_index: number, transcript?: string) => ({ type: 'response.audio_transcript.done', transcript, content_index, translation_target: 'ko' });

function texts(model: TranscriptModel) {
  return {
    originals: model.transcriptionArray.map((e) => e.text),
    interpretations: model.interpretationArray.map((e) => e.text),
  };
}

describe('handleSessionEvent', () => {
  it('keeps the two sources apart: content_index 3 of each gives two indexes', () => {
    const { model, send } = setup();
    send('mic', finalEvent(3, 'from the mic'));
    send('desktop', finalEvent(3, 'from the speakers'));
    send('mic', delta(3, 'mic translation'));
    expect(model.transcriptionArray.map((e) => [e.source, e.contentIndex, e.text, e.sessionId, e.timestamp])).toEqual([
      ['mic', 3, 'from the mic', 'webrtc-1-abc', '00 : 07'],
      ['desktop', 3, 'from the speakers', 'webrtc-1-abc', '00 : 07'],
    ]);
    expect(model.segmentIndexFor('desktop', 3)).toBe(1);
    expect(texts(model).interpretations).toEqual(['mic translation', 'from the speakers']);
  });

  it('shows the original, then each delta joined, then the done, after which originals no longer overwrite it', () => {
    const { model, send } = setup();
    const steps: Array<[unknown, string, string]> = [
      [finalEvent(5, 'Hello'), 'Hello', 'Hello'],
      [delta(5, 'An', { detected_language: 'en' }), 'Hello', 'An'],
      [delta(5, 'nyeong'), 'Hello', 'Annyeong'],
      [done(5, 'Annyeonghaseyo'), 'Hello', 'Annyeonghaseyo'],
      [finalEvent(5, 'Hello there'), 'Hello there', 'Annyeonghaseyo'],
      [{ type: 'response.inter_transcript.done', inter_history: [chat(5, 'Hello again'), chat(6, 'next')] }, 'Hello again', 'Annyeonghaseyo'],
      [delta(5, ' late piece'), 'Hello again', 'Annyeonghaseyo'],
    ];
    for (const [event, original, interpretation] of steps) {
      send('mic', event);
      expect([model.transcriptionArray[0].text, model.interpretationArray[0].text]).toEqual([original, interpretation]);
    }
    expect(model.translatedContentRef.get(0)).toBe('Hello');
    expect(model.deltaBuffers.has(0)).toBe(false);
    expect(model.transcriptionArray[0].lang).toBe('en');
    expect(model.interpretationArray[0].lang).toBe('ko');
  });

  it.each([
    ['no transcript', done(2)],
    ['an empty transcript', done(2, '')],
    ['no content_index', { type: 'response.audio_transcript.done', transcript: 'x' }],
  ])('a done with %s changes nothing', (_name, event) => {
    const { model, send, frames } = setup();
    send('mic', event);
    expect(model.transcriptionArray).toEqual([]);
    expect(model.translatedContentRef.size).toBe(0);
    expect(frames).toHaveLength(0);
  });

  it('takes the interpretation language from the target, else the output code, else its name', () => {
    const cases: Array<[object, { code?: string; name?: string }, string]> = [
      [{ translation_target: 'ja' }, { code: 'en', name: 'English' }, 'ja'],
      [{}, { code: 'en', name: 'English' }, 'en'],
      [{}, { name: '한국어' }, '한국어'],
    ];
    for (const [extra, output, lang] of cases) {
      const { model, send } = setup(output);
      send('mic', delta(0, 'piece', extra));
      expect(model.interpretationArray[0].lang).toBe(lang);
    }
  });

  it('stores speaker 0 as a speaker, leaves the speaker alone for null, and a badge needs text', () => {
    const { model, send } = setup();
    send('mic', { type: 'response.speaker_badge.update', content_index: 1, speaker_num: 2 });
    expect(model.transcriptionArray[0]).toMatchObject({ text: '', contentIndex: 1 });
    expect(model.transcriptionArray[0].speakerNum).toBeUndefined();
    send('mic', finalEvent(1, 'said', 0));
    expect(model.transcriptionArray[0].speakerNum).toBe(0);
    send('mic', finalEvent(1, 'said again', null));
    expect(model.transcriptionArray[0].speakerNum).toBe(0);
    send('mic', { type: 'response.speaker_badge.update', content_index: 1, speaker_num: 3 });
    expect(model.transcriptionArray[0].speakerNum).toBe(3);
    send('mic', { type: 'response.speaker_badge.update', content_index: 1, speaker_num: null });
    expect(model.transcriptionArray[0].speakerNum).toBe(3);
  });

  it('an interim item of a segment not seen before appends a new index for it', () => {
    const { model, send } = setup();
    send('desktop', finalEvent(0, 'first'));
    send('desktop', { type: 'response.inter_transcript.done', inter_history: [chat(0, 'first'), chat(9, 'interim'), chat(10, 'x')], speaker_num: 1 });
    expect(texts(model)).toEqual({ originals: ['first', 'interim'], interpretations: ['first', 'interim'] });
    expect(model.transcriptionArray[1]).toMatchObject({ contentIndex: 9, source: 'desktop', speakerNum: 1 });
  });

  it('changes the microphone sender once per change of quality, and only for the microphone', async () => {
    const { send, setParameters } = setup();
    const quality = (q: string) => ({ type: 'network_quality_stats', stats: { quality: q } });
    send('mic', quality('good'));
    send('mic', quality('good'));
    send('desktop', quality('poor'));
    await Promise.resolve();
    expect(setParameters).toHaveBeenCalledTimes(1);
    expect(setParameters.mock.calls[0]).toEqual([{ encodings: [{ maxBitrate: 96000, priority: 'high' }] }]);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    send('mic', quality('poor'));
    send('mic', quality('storm'));
    await Promise.resolve();
    expect(setParameters.mock.calls.slice(1)).toEqual([
      [{ encodings: [{ maxBitrate: 48000, priority: 'low' }] }],
      [{ encodings: [{ maxBitrate: 96000, priority: 'medium' }] }],
    ]);
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith('[Audio Quality] Reduced to poor (48kbps) due to poor network'));
  });

  it('hands voice activity to the meter of its source', () => {
    const { send, levels } = setup();
    send('desktop', { type: 'response.input_audio_stats', vad: 0.4 });
    send('mic', { type: 'response.input_audio_stats', vad: 3 });
    send('mic', { type: 'response.input_audio_stats' });
    expect(levels).toEqual([['desktop', 0.4], ['mic', 1]]);
  });

  it('asks for one version increment per frame however many events arrive', () => {
    const { model, send, flush, frames } = setup();
    send('mic', finalEvent(0, 'a'));
    send('mic', delta(0, 'b'));
    send('desktop', finalEvent(0, 'c'));
    expect(frames).toHaveLength(1);
    flush();
    expect(model.interpretationVersion).toBe(1);
    send('mic', delta(0, 'd'));
    flush();
    expect(model.interpretationVersion).toBe(2);
  });

  it('after a stop a later recording appends new indexes after the old ones', () => {
    const { model, send } = setup();
    send('mic', finalEvent(0, 'first recording'));
    model.clearSegmentKeys();
    send('mic', finalEvent(0, 'second recording'));
    expect(texts(model).originals).toEqual(['first recording', 'second recording']);
  });
});

describe('malformed events change nothing and never throw', () => {
  let env: ReturnType<typeof setup>;
  let error: ReturnType<typeof vi.spyOn>;

  function snapshot(model: TranscriptModel) {
    return JSON.stringify({
      t: model.transcriptionArray, i: model.interpretationArray,
      marks: [...model.translatedContentRef], buffers: [...model.deltaBuffers], v: model.interpretationVersion,
      next: model.transcriptionArray.length,
    });
  }

  beforeEach(() => {
    env = setup();
    env.send('mic', finalEvent(0, 'Hello'));
    env.send('mic', delta(0, 'An'));
    env.send('desktop', finalEvent(1, 'There'));
    env.send('desktop', done(1, 'Geogi'));
    env.flush();
    error = vi.spyOn(console, 'error').mockImplementation(() => {});
  });

  const huge = 'x'.repeat(MAX_SEGMENT_TEXT + 1);
  const raw: Array<[string, string]> = [
    ['not JSON', '{"type":'],
    ['empty text', ''],
    ['a JSON array', '[1,2]'],
    ['JSON null', 'null'],
    ['a JSON number', '42'],
    ['a message beyond the size limit', JSON.stringify({ type: 'x', pad: 'y'.repeat(2_000_001) })],
  ];
  const events: Array<[string, unknown]> = [
    ['no type', { transcript: 'x', content_index: 0 }],
    ['an unknown type', { type: 'response.something_new', transcript: 'x', content_index: 0 }],
    ['a type that is a number', { type: 7 }],
    ['a content_index as text', delta('0' as unknown as number, 'x')],
    ['a negative content_index', delta(-1, 'x')],
    ['a fractional content_index', delta(0.5, 'x')],
    ['a transcript that is a number', delta(0, 5 as unknown as string)],
    ['a huge transcript', delta(0, huge)],
    ['a detected_language that is an object', delta(0, 'x', { detected_language: { a: 1 } })],
    ['a huge translation_target', { ...done(0, 'x'), translation_target: huge }],
    ['a speaker_num as text on a badge', { type: 'response.speaker_badge.update', content_index: 0, speaker_num: '1' }],
    ['a badge without content_index', { type: 'response.speaker_badge.update', speaker_num: 1 }],
    ['an interim history of one item', { type: 'response.inter_transcript.done', inter_history: [chat(4, 'x')] }],
    ['an interim history that is not a list', { type: 'response.inter_transcript.done', inter_history: { 0: chat(4, 'x') } }],
    ['an empty chat history', { type: 'response.user_transcript.done', chat_history: [] }],
    ['a chat item without content', { type: 'response.user_transcript.done', chat_history: [{ contentIndex: 4, content: [] }] }],
    ['a chat item whose text is a number', { type: 'response.user_transcript.done', chat_history: [{ contentIndex: 4, content: [{ text: 1 }] }] }],
    ['a chat item without contentIndex', { type: 'response.user_transcript.done', chat_history: [{ content: [{ text: 'x' }] }] }],
    ['a chat item with a huge text', { type: 'response.user_transcript.done', chat_history: [chat(4, huge)] }],
    ['a speaker_num that is negative', { ...finalEvent(0, 'changed'), speaker_num: -2 }],
    ['a chat history that is null', { type: 'response.user_transcript.done', chat_history: null }],
    ['a quality that is a number', { type: 'network_quality_stats', stats: { quality: 5 } }],
    ['stats that are a text', { type: 'network_quality_stats', stats: 'good' }],
    ['a vad that is text', { type: 'response.input_audio_stats', vad: 'loud' }],
    ['a vad that is not finite', { type: 'response.input_audio_stats', vad: 1e400 }],
  ];

  it.each([...raw, ...events.map(([name, e]) => [name, JSON.stringify(e)] as [string, string])])('%s', (_name, text) => {
    const before = snapshot(env.model);
    for (const source of ['mic', 'desktop'] as const) expect(() => env.handle(source, text)).not.toThrow();
    env.flush();
    expect(snapshot(env.model) === before, 'model unchanged').toBe(true);
    expect(env.levels).toEqual([]);
    expect(env.setParameters).not.toHaveBeenCalled();
  });

  it('drops a delta that would grow its buffer beyond the text limit', () => {
    const before = snapshot(env.model);
    env.handle('mic', JSON.stringify(delta(0, 'y'.repeat(MAX_SEGMENT_TEXT - 1))));
    env.flush();
    expect(snapshot(env.model) === before, 'model unchanged').toBe(true);
  });

  it('logs a refused message with the dispatch-error line of its source', () => {
    env.handle('desktop', 'not json');
    expect(error).toHaveBeenCalledWith('[Desktop DC] dispatch error:', expect.any(Error));
  });

  it('ignores a source it does not know', () => {
    const before = snapshot(env.model);
    (env.handle as HandleSessionEvent)('speaker' as SegmentSource, JSON.stringify(finalEvent(8, 'x')));
    expect(snapshot(env.model)).toBe(before);
  });
});
