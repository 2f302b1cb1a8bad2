// The media-server stand-in's scripting and log, over plain HTTP (the WebRTC side is exercised
// from a real page in media-session.e2e.test.ts).
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import { makeAppConfig } from '../../lib/config/app-config';
import { startMediaServerStandIn, type MediaServerStandIn } from './media-server-standin';
import { settings } from './serve-settings';

let media: MediaServerStandIn;
beforeAll(async () => {
  media = await startMediaServerStandIn();
});
afterAll(() => media?.close());
beforeEach(() => media.reset());

const post = (path: string, body?: unknown) =>
  fetch(media.url + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body) });

describe('media server stand-in', () => {
  it('answers a route from its script in order, the last reply repeating; a failure does nothing', async () => {
    await post('/__control/script', { route: 'sessions/new', replies: [{ status: 503 }, { set: { extra: 1 } }] });
    const first = await post('/api/cloudflare/sessions/new');
    expect(first.status).toBe(503);
    expect(media.peers()).toHaveLength(0);
    const answers = [await (await post('/api/cloudflare/sessions/new')).json(), await (await post('/api/cloudflare/sessions/new')).json()];
    expect(answers.map((a) => a.extra)).toEqual([1, 1]);
    expect(media.peers().map((p) => p.id)).toEqual(answers.map((a) => a.sessionId));
  });

  it('omits fields, answers raw text, and refuses unknown routes and sessions', async () => {
    media.script('subscribe', [{ omit: ['ttsTrackName', 'dataChannelName'] }, { status: 500, text: 'backend down' }]);
    expect(Object.keys(await (await post('/api/webrtc/subscribe', { clientSessionId: 'x' })).json())).toEqual(['backendSessionId']);
    const failed = await post('/api/webrtc/subscribe', {});
    expect([failed.status, await failed.text()]).toEqual([500, 'backend down']);
    expect((await post('/api/nothing')).status).toBe(404);
    expect((await fetch(`${media.url}/api/cloudflare/sessions/nobody`)).status).toBe(404);
  });

  it('logs every call with its route, tells a pull from a push, and is read through its control endpoint', async () => {
    const { sessionId } = await (await post('/api/cloudflare/sessions/new')).json();
    media.script('tracks/pull', [{ status: 409 }]);
    await post(`/api/cloudflare/sessions/${sessionId}/tracks/new`, { tracks: [{ location: 'remote', sessionId: 'b', trackName: 't' }] });
    await fetch(`${media.url}/api/webrtc/session/b/settings`, { method: 'PUT', body: '{"enableTTS":true}' });
    const log = (await (await fetch(`${media.url}/__control/requests`)).json()) as Array<{ route: string; json: unknown }>;
    expect(log.map((r) => r.route)).toEqual(['sessions/new', 'tracks/pull', 'settings']);
    expect(log[2].json).toEqual({ enableTTS: true });
    expect(new URL(media.url).hostname).toBe('127.0.0.1');
  });

  it('sends now only on open channels of the named document, and refuses an unknown channel', async () => {
    const { sessionId } = await (await post('/api/cloudflare/sessions/new')).json();
    await post('/api/webrtc/subscribe', { clientSessionId: sessionId, docNum: '7::desktop' });
    const peers = await (await fetch(`${media.url}/__control/peers`)).json();
    expect(peers).toEqual([expect.objectContaining({ id: sessionId, docNum: '7::desktop', openChannels: [] })]);
    const sent = await post('/__control/send', { channel: 'subscribed', texts: ['{}'], docNum: '7::desktop' });
    expect(await sent.json()).toEqual({ sent: 0 });
    expect((await post('/__control/send', { channel: 'server-events', texts: ['{}'] })).status).toBe(400);
  });

  // Two subscribed sessions A and B, then what happened to them, then the heartbeat's answer for
  // each (Z: a session the stand-in never made).
  const heartbeatCases: Array<[string, Array<[string, unknown]>, Record<string, unknown>]> = [
    ['alive from the subscribe on; an unknown session is not', [], {
      A: { alive: true, endReason: null }, Z: { alive: false, endReason: null },
    }],
    ['released by the client, by request or by beacon', [['/api/webrtc/cleanup', { backendSessionId: 'A' }], ['/api/webrtc/cleanup-beacon', 'B']], {
      A: { alive: false, endReason: 'client_cleanup' }, B: { alive: false, endReason: 'client_cleanup' },
    }],
    ['ended by the control with a reason, which a later release does not change', [
      ['/__control/end-session', { backendSessionId: 'B', endReason: 'kill_requested' }],
      ['/api/webrtc/cleanup', { backendSessionId: 'B' }],
    ], { A: { alive: true, endReason: null }, B: { alive: false, endReason: 'kill_requested' } }],
    ['every live session ended at once', [['/__control/end-session', { endReason: 'credit_exhausted' }]], {
      A: { alive: false, endReason: 'credit_exhausted' }, B: { alive: false, endReason: 'credit_exhausted' },
    }],
    ['scripted per session, the other session truthful', [
      ['/__control/heartbeat', { backendSessionId: 'B', replies: [{ status: 500 }, { set: { alive: false, endReason: 'idle_timeout' } }] }],
    ], { A: { alive: true, endReason: null }, B: { status: 500 } }],
  ];

  async function subscribedSession(): Promise<string> {
    const { sessionId } = await (await post('/api/cloudflare/sessions/new')).json();
    return (await (await post('/api/webrtc/subscribe', { clientSessionId: sessionId })).json()).backendSessionId;
  }

  it.each(heartbeatCases)('heartbeat: %s', async (_name, steps, expected) => {
    const ids: Record<string, string> = { A: await subscribedSession(), B: await subscribedSession(), Z: 'backend-session-none' };
    const named = (value: unknown): unknown =>
      typeof value === 'string' ? (ids[value] ?? value) : JSON.parse(JSON.stringify(value), (k, v) => (k === 'backendSessionId' ? ids[v] : v));
    for (const [path, body] of steps) {
      const response = typeof body === 'string' ? await fetch(media.url + path, { method: 'POST', body: String(named(body)) }) : await post(path, named(body));
      expect(response.ok).toBe(true);
    }
    const answers: Record<string, unknown> = {};
    for (const name of Object.keys(expected)) {
      const response = await post('/api/webrtc/heartbeat', { backendSessionId: ids[name] });
      answers[name] = response.ok ? await response.json() : { status: response.status };
    }
    expect(answers).toEqual(expected);
  });

  it('a scripted heartbeat goes on with its last reply, and a reset forgets sessions and scripts', async () => {
    const id = await subscribedSession();
    await post('/__control/heartbeat', { backendSessionId: id, replies: [{ status: 500 }, { set: { alive: false, endReason: 'idle_timeout' } }] });
    const beat = async () => (await post('/api/webrtc/heartbeat', { backendSessionId: id })).text();
    expect([await beat(), await beat(), await beat()]).toEqual([
      JSON.stringify({ error: 'scripted failure' }), '{"alive":false,"endReason":"idle_timeout"}', '{"alive":false,"endReason":"idle_timeout"}',
    ]);
    expect((await post('/__control/end-session', { endReason: 7 })).status).toBe(400);
    await post('/__control/reset');
    expect(await beat()).toBe('{"alive":false,"endReason":null}');
    expect(await (await fetch(`${media.url}/__control/sessions`)).json()).toEqual({});
  });

  it('keeps the ICE servers of the program against the stand-ins on the loopback: its answer, and the fallback list of that build', async () => {
    const answer = (await (await fetch(`${media.url}/api/webrtc/ice-servers`)).json()) as { iceServers: Array<{ urls: string | string[] }> };
    const answered = answer.iceServers.flatMap((s) => (Array.isArray(s.urls) ? s.urls : [s.urls]));
    const fallback = makeAppConfig(settings(fileURLToPath(new URL('./program.env', import.meta.url)))).fallbackStunUrls;
    // An empty answer would send the page to its fallback list; both must be there and local.
    expect([answered.length > 0, fallback.length > 0]).toEqual([true, true]);
    const loopback = /^stuns?:127\.0\.0\.1:\d+$/;
    expect([...answered, ...fallback].filter((url) => !loopback.test(url))).toEqual([]);
  });
});
