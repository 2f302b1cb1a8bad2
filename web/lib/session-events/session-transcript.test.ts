import { describe, expect, it, vi } from 'vitest';
import { fakeEngine } from '@/lib/session/testing/fake-engine';
import { createSessionTranscript } from './session-transcript';

const quality = (q: string) => JSON.stringify({ type: 'network_quality_stats', stats: { quality: q } });

describe('the transcript on a running engine', () => {
  it('sends network quality from the microphone channel to the running session\'s sender', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    let handle = (_source: 'mic' | 'desktop', _text: string) => {};
    const f = fakeEngine({ seams: { handleSessionEvent: (source, text) => handle(source, text) } });
    handle = createSessionTranscript(f.store).handleSessionEvent;

    expect(await f.engine.startRealtimeSession()).toBe(true);
    f.micHooks()!.handleSessionEvent('mic', quality('poor'));
    await vi.waitFor(() => expect(f.senderParameters).toEqual([{ encodings: [{ maxBitrate: 48000, priority: 'low' }] }]));

    await f.engine.stopRealtimeSession(true);
    f.micHooks()!.handleSessionEvent('mic', quality('good'));
    await Promise.resolve();
    expect(f.senderParameters).toHaveLength(1);
  });
});
