// The realtime-database stand-in's websocket (/realtime/v1/websocket): a join with
// postgres_changes filters, answered as the join script says; heartbeats; leave. Other frames of a
// joined channel carry broadcast and presence (realtime-db-channels.ts).
import type { Server } from 'node:http';
import { WebSocketServer, type WebSocket } from 'ws';
import type { ChannelMember } from './realtime-db-channels';
import { decodeFrame, encodeFrame, type Frame } from './realtime-db-frames';
import type { RealtimeDbState, Subscription } from './realtime-db-state';
import type { PostgresFilter } from './realtime-db-types';

function memberOf(state: RealtimeDbState, sub: Subscription): ChannelMember {
  sub.member ??= {
    topic: sub.topic,
    get joined() {
      return sub.joined && state.subscriptions.has(sub);
    },
    push: (event, payload) => {
      if (sub.socket.readyState === sub.socket.OPEN) sub.socket.send(encodeFrame({ join_ref: sub.joinRef, ref: null, topic: sub.topic, event, payload }, sub.v2));
    },
    reply: (ref, status, response) => {
      if (sub.socket.readyState === sub.socket.OPEN) sub.socket.send(encodeFrame({ join_ref: sub.joinRef, ref, topic: sub.topic, event: 'phx_reply', payload: { status, response } }, sub.v2));
    },
  };
  return sub.member;
}

function onFrame(state: RealtimeDbState, socket: WebSocket, frame: Frame, v2: boolean, owned: Map<string, Subscription>) {
  const { subscriptions, channels } = state;
  const reply = (topic: string, ref: string | null, joinRef: string | null, status: string, response: unknown) =>
    socket.send(encodeFrame({ join_ref: joinRef, ref, topic, event: 'phx_reply', payload: { status, response } }, v2));
  if (frame.topic === 'phoenix' && frame.event === 'heartbeat') return reply('phoenix', frame.ref, null, 'ok', {});
  if (frame.event === 'phx_join') {
    const config = (frame.payload.config ?? {}) as { postgres_changes?: PostgresFilter[] };
    const filters = config.postgres_changes ?? [];
    const sub: Subscription = {
      socket, v2, joinRef: frame.join_ref ?? frame.ref, topic: frame.topic, joined: false,
      bindings: filters.map((f) => ({ ...f, id: state.nextBindingId++ })),
    };
    // A rejoin of the topic on this socket replaces the earlier subscription.
    const earlier = owned.get(frame.topic);
    if (earlier) subscriptions.delete(earlier);
    if (earlier?.member) channels.left(earlier.member);
    owned.set(frame.topic, sub);
    subscriptions.add(sub);
    state.log.push({ kind: 'join', topic: frame.topic, postgresChanges: filters, accessToken: frame.payload.access_token as string | undefined });
    const script = state.joins;
    if (script.reply === 'silent') return;
    setTimeout(() => {
      if (socket.readyState !== socket.OPEN) return;
      if (script.reply === 'error') {
        state.log.push({ kind: 'joined', topic: frame.topic, status: 'error' });
        reply(frame.topic, frame.ref, sub.joinRef, 'error', { reason: 'scripted join error' });
        return;
      }
      sub.joined = true;
      state.log.push({ kind: 'joined', topic: frame.topic, status: 'ok' });
      const postgres_changes = sub.bindings.map(({ id, event, schema, table, filter }) => ({ id, event, schema, table, filter }));
      reply(frame.topic, frame.ref, sub.joinRef, 'ok', { postgres_changes });
      channels.joined(memberOf(state, sub), (frame.payload.config ?? {}) as Record<string, unknown>);
    }, script.delayMs ?? 0);
    return;
  }
  if (frame.event === 'phx_leave') {
    const sub = owned.get(frame.topic);
    if (sub) subscriptions.delete(sub);
    if (sub?.member) channels.left(sub.member);
    owned.delete(frame.topic);
    state.log.push({ kind: 'leave', topic: frame.topic });
    return reply(frame.topic, frame.ref, frame.join_ref, 'ok', {});
  }
  const sub = owned.get(frame.topic);
  if (sub?.joined && channels.frame(memberOf(state, sub), frame.event, frame.ref, frame.payload)) return;
  // access_token and anything else need no answer here.
}

/** Serves the realtime websocket on the server's upgrades; other upgrade paths are refused. */
export function serveRealtimeSocket(state: RealtimeDbState, server: Server): WebSocketServer {
  const wss = new WebSocketServer({ noServer: true });
  server.on('upgrade', (req, socket, head) => {
    if (!(req.url ?? '').startsWith('/realtime/v1/websocket')) {
      socket.destroy();
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const owned = new Map<string, Subscription>();
      ws.on('message', (data) => {
        const decoded = decodeFrame(data.toString());
        if (decoded) onFrame(state, ws, decoded.frame, decoded.v2, owned);
      });
      ws.on('close', () => {
        for (const sub of owned.values()) {
          state.subscriptions.delete(sub);
          if (sub.member) state.channels.left(sub.member);
        }
      });
    });
  });
  return wss;
}
