// The sharing side of the stand-ins against the pinned supabase-js: the REST stand-in's share
// codes and password checks, the database's table reads as PostgREST answers them, and the
// broadcast channel with presence that the media-server stand-in publishes a shared recording to.
import { createClient, type RealtimeChannel, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { startRealtimeDbStandIn, type RealtimeDbStandIn } from './realtime-db-standin';
import { startRestStandIn, type RestStandIn } from './rest-standin';
import { createSharePublisher } from './share-publisher';

let db: RealtimeDbStandIn;
let rest: RestStandIn;
let client: SupabaseClient;
// Each viewer is a browser of its own: one client each.
const viewers: SupabaseClient[] = [];
const channels: Array<[SupabaseClient, RealtimeChannel]> = [];
const newClient = () => createClient(db.url, 'e2e-anon-key', {
  auth: { persistSession: false, autoRefreshToken: false },
  realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
});

beforeAll(async () => {
  db = await startRealtimeDbStandIn();
  rest = await startRestStandIn(0, [], {
    onShareCreated: (share) => db.insert('shared_sessions', { share_code: share.shareCode, doc_num: share.docNum }),
  });
  client = newClient();
});
afterAll(async () => {
  for (const c of [client, ...viewers]) await c?.removeAllChannels();
  await Promise.all([db?.close(), rest?.close()]);
});
afterEach(async () => {
  for (const [owner, channel] of channels.splice(0)) await owner.removeChannel(channel);
  db.reset();
  rest.reset();
});

const post = (path: string, body: unknown, headers: Record<string, string> = {}) =>
  fetch(rest.url + path, { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: JSON.stringify(body) })
    .then(async (r) => ({ status: r.status, body: await r.json() }));
const bearer = { Authorization: 'Bearer owner-token' };

async function share(docNum: number) {
  const answer = await post('/api/share/get-or-create', { docNum }, bearer);
  expect(answer.status).toBe(200);
  return answer.body as { shareCode: string; password: string };
}

function join(name: string, key: string, events: string[], received: Array<[string, unknown]>): Promise<void> {
  return new Promise((resolve, reject) => {
    const viewer = newClient();
    viewers.push(viewer);
    const channel = viewer.channel(name, { config: { broadcast: { self: false }, presence: { key } } });
    for (const event of events) channel.on('broadcast', { event }, (message) => received.push([event, message.payload]));
    channel.subscribe((status) => {
      if (status === 'SUBSCRIBED') void channel.track({ online: true }).then(() => resolve(), reject);
      else if (status !== 'CLOSED') reject(new Error(status));
    });
    channels.push([viewer, channel]);
  });
}

describe('shares of the REST stand-in', () => {
  it('gives each document one code and 4-digit password, kept as its shared_sessions row', async () => {
    const first = await share(7);
    expect(first.password).toMatch(/^\d{4}$/);
    expect(first.shareCode).toMatch(/^[A-Z0-9]{8}$/);
    expect(await share(7)).toEqual(first);
    const other = await share(8);
    expect(other.shareCode).not.toBe(first.shareCode);
    expect(db.tables.rows('shared_sessions').map((r) => [r.share_code, r.doc_num])).toEqual([[first.shareCode, 7], [other.shareCode, 8]]);
    expect((await post('/api/share/get-or-create', { docNum: 9 })).status).toBe(401);
    expect((await post('/api/share/get-or-create', { docNum: null }, bearer)).status).toBe(400);
  });

  it('answers every wrong password alike, the unknown code included, and the right one with success', async () => {
    rest.account.set({ documents: [{ doc_num: 7, doc_name: 'Weekly meeting', timestamp: '2026-01-01T00:00:00Z' }] });
    const { shareCode, password } = await share(7);
    const wrong = String((Number(password) + 1) % 10000).padStart(4, '0');
    const answers = await Promise.all([
      post('/api/share/verify', { shareCode, password: wrong }),
      post('/api/share/verify', { shareCode, password: wrong }),
      post('/api/share/verify', { shareCode: 'NOSUCHCODE', password }),
      post('/api/share/verify', { shareCode, password: Number(password) }),
    ]);
    expect(answers).toEqual(Array(4).fill({ status: 200, body: { success: false } }));
    expect(await post('/api/share/verify', { shareCode, password })).toEqual({ status: 200, body: { success: true } });
    const info = await fetch(`${rest.url}/api/share/${encodeURIComponent(shareCode)}/info`).then((r) => r.json());
    expect(info).toEqual({ docName: 'Weekly meeting' });
    expect((await fetch(`${rest.url}/api/share/NOSUCHCODE/info`)).status).toBe(404);
  });
});

describe('table reads with supabase-js', () => {
  it('filters, orders and picks columns as the viewer asks', async () => {
    for (const [segment_index, doc_num, original_text] of [[2, 7, 'two'], [0, 7, 'zero'], [1, 8, 'other'], [1, 7, 'one']] as const) {
      db.tables.add('realtime_translations', { doc_num, segment_index, original_text, ko_translation: `${original_text}-ko` });
    }
    const { data, error } = await client.from('realtime_translations').select('segment_index,original_text,en_translation')
      .eq('doc_num', 7).order('segment_index', { ascending: true });
    expect(error).toBeNull();
    expect(data).toEqual([
      { segment_index: 0, original_text: 'zero', en_translation: null },
      { segment_index: 1, original_text: 'one', en_translation: null },
      { segment_index: 2, original_text: 'two', en_translation: null },
    ]);
    const desc = await client.from('realtime_translations').select('*').eq('doc_num', 7).order('segment_index', { ascending: false }).limit(1);
    expect(desc.data?.map((r) => r.original_text)).toEqual(['two']);
    const single = await client.from('realtime_translations').select('original_text').eq('doc_num', 8).single();
    expect(single.data).toEqual({ original_text: 'other' });
    const none = await client.from('realtime_translations').select('original_text').eq('doc_num', 9).single();
    expect(none.error?.code).toBe('PGRST116');
    expect(db.log().filter((e) => e.kind === 'select').map((e) => e.kind === 'select' && e.table)).toEqual(Array(4).fill('realtime_translations'));
  });
});

describe('the broadcast channel of a shared recording', () => {
  it('carries presence and the published captions to the viewers, and stores each line', async () => {
    const { shareCode } = await share(7);
    const first: Array<[string, unknown]> = [];
    const second: Array<[string, unknown]> = [];
    const events = ['new_original', 'single_translation_update'];
    await join(`share:${shareCode}`, 'viewer-1', events, first);
    await join(`share:${shareCode}`, 'viewer-2', events, second);
    await expect.poll(() => Object.keys(db.presence(`share:${shareCode}`)).sort()).toEqual(['viewer-1', 'viewer-2']);
    expect(db.presence(`share:${shareCode}`)['viewer-1']).toMatchObject({ online: true });

    const publisher = createSharePublisher(db);
    const original = JSON.stringify({ type: 'response.user_transcript.done', chat_history: [
      { contentIndex: 0, content: [{ text: 'Good morning' }] }, { contentIndex: 1, content: [{ text: 'Welcome all' }] },
    ] });
    const translation = JSON.stringify({ type: 'response.audio_transcript.done', content_index: 1, transcript: '모두 환영합니다', translation_target: 'ko' });
    publisher.sent('7', true, original);
    publisher.sent('7', true, translation);
    // Not published: no broadcast asked for, the computer sound's session, no caption; a document
    // without a share keeps its rows but has no channel.
    publisher.sent('7', false, JSON.stringify({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: 2, content: [{ text: 'private' }] }] }));
    publisher.sent('7::desktop', true, original);
    publisher.sent('7', true, 'not json');
    publisher.sent('8', true, original);

    for (const received of [first, second]) {
      await expect.poll(() => received.length).toBe(2);
      expect(received[0]).toEqual(['new_original', { segmentIndex: 1, originalText: 'Welcome all', timestamp: expect.any(String) }]);
      expect(received[1]).toEqual(['single_translation_update', { segmentIndex: 1, language: 'ko', translatedText: '모두 환영합니다' }]);
    }
    expect(db.tables.rows('realtime_translations')).toEqual([
      { doc_num: 7, segment_index: 1, original_text: 'Welcome all', timestamp: expect.any(String), ko_translation: '모두 환영합니다' },
      { doc_num: 8, segment_index: 1, original_text: 'Welcome all', timestamp: expect.any(String) },
    ]);
    expect(db.log().filter((e) => e.kind === 'broadcast').map((e) => e.kind === 'broadcast' && e.topic)).toEqual(Array(2).fill(`realtime:share:${shareCode}`));
  });

  it('a viewer that leaves is gone from the presence; a broadcast reaches only joined viewers', async () => {
    const { shareCode } = await share(7);
    const received: Array<[string, unknown]> = [];
    await join(`share:${shareCode}`, 'viewer-1', ['new_original'], received);
    const [owner, channel] = channels.pop()!;
    await owner.removeChannel(channel);
    await expect.poll(() => db.presence(`share:${shareCode}`)).toEqual({});
    expect(db.broadcast(`share:${shareCode}`, 'new_original', { segmentIndex: 0, originalText: 'x', timestamp: '' })).toBe(0);
    expect(db.log().filter((e) => e.kind === 'leave' && e.topic === `realtime:share:${shareCode}`).length).toBe(1);
  });

  it('a rejoin of the topic on one socket replaces the earlier join: one delivery, one presence', async () => {
    const socket = new WebSocket(`${db.url.replace('http', 'ws')}/realtime/v1/websocket?vsn=1.0.0`);
    const frames: Array<{ event: string; ref: string | null; payload: Record<string, unknown> }> = [];
    socket.on('message', (data) => frames.push(JSON.parse(data.toString())));
    await new Promise((resolve) => socket.once('open', resolve));
    const topic = 'realtime:share:REJOIN';
    const config = { broadcast: { self: false }, presence: { key: 'viewer-9' } };
    for (const ref of ['1', '2']) {
      socket.send(JSON.stringify({ topic, event: 'phx_join', ref, join_ref: ref, payload: { config } }));
      await expect.poll(() => frames.some((f) => f.event === 'phx_reply' && f.ref === ref)).toBe(true);
    }
    socket.send(JSON.stringify({ topic, event: 'presence', ref: '3', join_ref: '2', payload: { type: 'presence', event: 'track', payload: { online: true } } }));
    await expect.poll(() => Object.keys(db.presence('share:REJOIN'))).toEqual(['viewer-9']);
    expect(db.broadcast('share:REJOIN', 'new_original', { segmentIndex: 0, originalText: 'once', timestamp: '' })).toBe(1);
    await expect.poll(() => frames.filter((f) => f.event === 'broadcast').length).toBe(1);
    socket.close();
  });
});
