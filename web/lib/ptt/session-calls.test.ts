import { afterEach, describe, expect, it, vi } from 'vitest';
import { sendPushToTalk, updateSettings, type FetchLike } from './session-calls';

interface Sent { url: string; init: RequestInit | undefined }

function fakeFetch(reply: () => Promise<Response>) {
  const sent: Sent[] = [];
  const fetch: FetchLike = (url, init) => {
    sent.push({ url, init });
    return reply();
  };
  return { sent, options: { base: () => 'http://media.test', fetch } };
}

afterEach(() => vi.restoreAllMocks());

describe('push-to-talk calls', () => {
  it('POST the action to the backend session with keep-alive', async () => {
    const { sent, options } = fakeFetch(async () => new Response('{}'));
    vi.spyOn(console, 'log').mockImplementation(() => {});
    expect(await sendPushToTalk(options, 'back/1', 'start')).toBe(true);
    expect(sent).toEqual([{
      url: 'http://media.test/api/webrtc/session/back%2F1/ptt',
      init: { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{"action":"start"}', keepalive: true },
    }]);
  });

  it.each([
    ['no session', null, async () => new Response(''), 'warn', ['[PTT] No active session'], 0],
    ['an HTTP error', 'b', async () => new Response('', { status: 409 }), 'warn', ['[PTT] HTTP', 409], 1],
    ['a network error', 'b', () => Promise.reject(new TypeError('Failed to fetch')), 'warn', ['[PTT] fetch failed:', new TypeError('Failed to fetch')], 1],
  ] as const)('answer false on %s', async (_, id, reply, level, logged, calls) => {
    const { sent, options } = fakeFetch(reply);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const log = vi.spyOn(console, level).mockImplementation(() => {});
    expect(await sendPushToTalk(options, id, 'stop')).toBe(false);
    expect(log).toHaveBeenCalledWith(...logged);
    expect(sent).toHaveLength(calls);
  });
});

describe('live settings', () => {
  it('PUT the body on the session of the source', async () => {
    const { sent, options } = fakeFetch(async () => new Response('{}'));
    expect(await updateSettings(options, 'desktop', 'd1', { enableTTS: false })).toBe(true);
    expect(sent[0].url).toBe('http://media.test/api/webrtc/session/d1/settings');
    expect(sent[0].init).toMatchObject({ method: 'PUT', body: '{"enableTTS":false}' });
  });

  it.each([
    ['mic', undefined, async () => new Response(''), 'log', ['[Session] No active session to update']],
    ['desktop', '', async () => new Response(''), 'log', ['[Desktop Session] No active session to update']],
    ['mic', 'm', async () => new Response('busy', { status: 503 }), 'error', ['[Session] Failed to update settings:', 'busy']],
    ['desktop', 'd', async () => new Response('gone', { status: 404 }), 'error', ['[Desktop Session] Failed to update settings:', 'gone']],
    ['mic', 'm', () => Promise.reject(new Error('down')), 'error', ['[Session] Update error:', new Error('down')]],
  ] as const)('%s session %s: false, logged', async (source, id, reply, level, logged) => {
    const { options } = fakeFetch(reply);
    const log = vi.spyOn(console, level).mockImplementation(() => {});
    expect(await updateSettings(options, source, id, { enableTTS: true })).toBe(false);
    expect(log).toHaveBeenCalledWith(...logged);
  });
});
