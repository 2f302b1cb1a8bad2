// The realtime-database stand-in against the pinned supabase-js itself: the join with an INSERT
// filter, the subscription status, the REST insert and the INSERT changes it sends.
import { createClient, type RealtimeChannel, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { startRealtimeDbStandIn, type RealtimeDbStandIn } from './realtime-db-standin';

const ANON_KEY = 'e2e-anon-key';
let db: RealtimeDbStandIn;
let client: SupabaseClient;
let channel: RealtimeChannel | undefined;

beforeAll(async () => {
  db = await startRealtimeDbStandIn();
  client = createClient(db.url, ANON_KEY, {
    auth: { persistSession: false, autoRefreshToken: false },
    // Node 20 has no WebSocket of its own; the browser's is used in the page tests.
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
});
afterAll(async () => {
  await client?.removeAllChannels();
  await db?.close();
});
afterEach(async () => {
  if (channel) await client.removeChannel(channel);
  channel = undefined;
  db.reset();
});

function subscribeTo(peer: string, received: Array<Record<string, unknown>>): Promise<string> {
  return new Promise((resolve) => {
    channel = client
      .channel('webrtc:7:sfu-1')
      .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'webrtc_signaling', filter: `target_peer_id=eq.${peer}` }, (change) =>
        received.push(change.new as Record<string, unknown>),
      )
      .subscribe((status) => resolve(status));
  });
}

describe('realtime-database stand-in with supabase-js', () => {
  it('subscribes a filtered INSERT listener and delivers only the rows that match it', async () => {
    const received: Array<Record<string, unknown>> = [];
    expect(await subscribeTo('client-sfu-1', received)).toBe('SUBSCRIBED');
    const payload = { candidate: 'candidate:1 1 udp 1 127.0.0.1 9 typ host', sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'u' };
    const { error } = await client.from('webrtc_signaling').insert({
      doc_num: '7', peer_id: 'backend-sfu-1', target_peer_id: 'client-sfu-1', message_type: 'ice-candidate', payload,
    });
    expect(error).toBeNull();
    db.insert('webrtc_signaling', { doc_num: '7', peer_id: 'x', target_peer_id: 'client-other', message_type: 'ice-candidate', payload });
    db.insert('webrtc_signaling', { doc_num: '7', peer_id: 'x', target_peer_id: 'client-sfu-1', message_type: 'offer', payload: {} });
    await expect.poll(() => received.length).toBe(2);
    expect(received[0]).toMatchObject({ target_peer_id: 'client-sfu-1', message_type: 'ice-candidate', payload });
    expect(received[1]).toMatchObject({ message_type: 'offer' });

    const [join] = db.log().filter((e) => e.kind === 'join');
    expect(join).toMatchObject({
      topic: 'realtime:webrtc:7:sfu-1',
      postgresChanges: [{ event: 'INSERT', schema: 'public', table: 'webrtc_signaling', filter: 'target_peer_id=eq.client-sfu-1' }],
    });
    const insert = db.log().find((e) => e.kind === 'insert');
    expect(insert).toMatchObject({ table: 'webrtc_signaling', row: { peer_id: 'backend-sfu-1', payload } });
    expect(insert?.kind === 'insert' && insert.headers.apikey).toBe(ANON_KEY);
  });

  it('a join answered with an error gives CHANNEL_ERROR', async () => {
    db.scriptJoins({ reply: 'error' });
    expect(await subscribeTo('client-sfu-1', [])).toBe('CHANNEL_ERROR');
  });

  it('a join that is never answered times out on the client', async () => {
    db.scriptJoins({ reply: 'silent' });
    const status = await new Promise<string>((resolve) => {
      channel = client.channel('webrtc:7:sfu-2').on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'webrtc_signaling' }, () => {})
        .subscribe((s) => resolve(s), 300);
    });
    expect(status).toBe('TIMED_OUT');
  });

  it('leaving the channel is logged and stops its changes', async () => {
    const received: Array<Record<string, unknown>> = [];
    await subscribeTo('client-sfu-1', received);
    await client.removeChannel(channel!);
    channel = undefined;
    const kinds = () => db.log().map((e) => e.kind).slice(db.log().findIndex((e) => e.kind === 'join'));
    await expect.poll(kinds).toEqual(['join', 'joined', 'leave']);
    db.insert('webrtc_signaling', { target_peer_id: 'client-sfu-1', message_type: 'ice-candidate', payload: {} });
    expect(kinds()).toEqual(['join', 'joined', 'leave']);
    expect(received).toEqual([]);
  });
});
