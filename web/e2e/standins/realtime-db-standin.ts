// A stand-in for the hosted database as the session's signalling uses it, on 127.0.0.1: the
// realtime websocket (Phoenix channels, serializer 1.0.0 objects or 2.0.0 arrays; a join with
// postgres_changes filters; heartbeats; leave) and the REST insert into a table, whose rows go
// out as INSERT changes to every joined channel whose filter ("column=eq.value") they match.
// Tests script how joins are answered and read an ordered log of what happened. Rows are kept
// and read back through the REST query protocol (realtime-db-tables.ts); channels carry
// broadcast and presence (realtime-db-channels.ts).
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { WebSocketServer, type WebSocket } from 'ws';
import { corsHeaders, readBody } from './http-helpers';
import { createStandInChannels, type ChannelLogEntry, type ChannelMember } from './realtime-db-channels';
import { createStandInTables, type StandInTables } from './realtime-db-tables';

export type Row = Record<string, unknown>;

export interface PostgresFilter {
  event: string;
  schema?: string;
  table?: string;
  filter?: string;
}

/** How the next joins are answered: "ok" (default), "error", or never ("silent"). */
export interface JoinScript {
  reply: 'ok' | 'error' | 'silent';
  delayMs?: number;
}

export type DbLogEntry =
  | { kind: 'join'; topic: string; postgresChanges: PostgresFilter[]; accessToken?: string }
  | { kind: 'joined'; topic: string; status: 'ok' | 'error' }
  | { kind: 'leave'; topic: string }
  | { kind: 'insert'; table: string; row: Row; headers: Record<string, string | string[] | undefined> }
  | { kind: 'change'; topic: string; table: string; row: Row }
  | { kind: 'select'; table: string; query: string; headers: Record<string, string | string[] | undefined> }
  | ChannelLogEntry;

export interface RealtimeDbStandIn {
  url: string;
  /** Inserts rows as the REST insert does (for other stand-ins' rows). */
  insert(table: string, row: Row): void;
  /** Called for every inserted row, from either side. */
  onInsert(listener: (table: string, row: Row) => void): () => void;
  scriptJoins(script: JoinScript): void;
  /** The stored rows, also written by other stand-ins. */
  tables: StandInTables;
  /** Sends a broadcast event on the channel `name` (the name a client passes to `channel()`); answers the clients reached. */
  broadcast(name: string, event: string, payload: unknown): number;
  /** The tracked presence of each key on the channel `name`. */
  presence(name: string): Record<string, unknown>;
  log(): DbLogEntry[];
  reset(): void;
  close(): Promise<void>;
}

interface Subscription {
  socket: WebSocket;
  v2: boolean;
  joinRef: string | null;
  topic: string;
  bindings: Array<PostgresFilter & { id: number }>;
  joined: boolean;
  member?: ChannelMember;
}

interface Frame {
  join_ref: string | null;
  ref: string | null;
  topic: string;
  event: string;
  payload: Record<string, unknown>;
}

const COLUMN_TYPES: Record<string, string> = { id: 'int8', payload: 'jsonb', created_at: 'timestamptz' };

function decodeFrame(text: string): { frame: Frame; v2: boolean } | null {
  try {
    const value: unknown = JSON.parse(text);
    if (Array.isArray(value)) {
      const [join_ref, ref, topic, event, payload] = value as [string | null, string | null, string, string, Record<string, unknown>];
      return { frame: { join_ref, ref, topic, event, payload: payload ?? {} }, v2: true };
    }
    if (value && typeof value === 'object') return { frame: value as Frame, v2: false };
  } catch {
    // not a frame
  }
  return null;
}

function encodeFrame(frame: Frame, v2: boolean): string {
  return JSON.stringify(v2 ? [frame.join_ref, frame.ref, frame.topic, frame.event, frame.payload] : frame);
}

/** "column=eq.value": the only filter form the signalling uses. */
function matchesFilter(filter: string | undefined, row: Row): boolean {
  if (!filter) return true;
  const match = /^([^=]+)=eq\.(.*)$/.exec(filter);
  return match !== null && String(row[match[1]] ?? '') === match[2];
}

/** Listens on the loopback `listenPort`; 0 (the default) lets the system choose. */
export async function startRealtimeDbStandIn(listenPort = 0): Promise<RealtimeDbStandIn> {
  const subscriptions = new Set<Subscription>();
  const listeners = new Set<(table: string, row: Row) => void>();
  let log: DbLogEntry[] = [];
  let joins: JoinScript = { reply: 'ok' };
  let nextRowId = 1;
  let nextBindingId = 1000;
  const tables = createStandInTables();
  const channels = createStandInChannels((entry) => log.push(entry));

  function deliver(table: string, row: Row) {
    for (const sub of subscriptions) {
      if (!sub.joined) continue;
      const ids = sub.bindings
        .filter((b) => (b.event === 'INSERT' || b.event === '*') && (b.schema ?? 'public') === 'public')
        .filter((b) => (b.table ?? table) === table && matchesFilter(b.filter, row))
        .map((b) => b.id);
      if (ids.length === 0) continue;
      const columns = Object.keys(row).map((name) => ({ name, type: COLUMN_TYPES[name] ?? 'text' }));
      const data = { schema: 'public', table, commit_timestamp: row.created_at, type: 'INSERT', columns, record: row, errors: null };
      sub.socket.send(encodeFrame({ join_ref: sub.joinRef, ref: null, topic: sub.topic, event: 'postgres_changes', payload: { ids, data } }, sub.v2));
      log.push({ kind: 'change', topic: sub.topic, table, row });
    }
  }

  function insert(table: string, fields: Row): Row {
    const row = { id: nextRowId++, ...fields, created_at: new Date().toISOString() };
    tables.add(table, row);
    for (const listener of listeners) listener(table, row);
    deliver(table, row);
    return row;
  }

  async function answerRest(req: IncomingMessage, res: ServerResponse) {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, corsHeaders(req)).end();
      return;
    }
    // The log for tests of other processes: GET /__control/log.
    if (req.method === 'GET' && req.url === '/__control/log') {
      res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(log));
      return;
    }
    const table = /^\/rest\/v1\/([A-Za-z0-9_]+)(?:\?|$)/.exec(req.url ?? '')?.[1];
    if (req.method === 'GET' && table) {
      const query = new URLSearchParams((req.url ?? '').split('?')[1] ?? '');
      log.push({ kind: 'select', table, query: query.toString(), headers: { ...req.headers } });
      const read = tables.read(table, query, req.headers);
      res.writeHead(read.status, { ...corsHeaders(req), ...read.headers }).end(JSON.stringify(read.body));
      return;
    }
    if (req.method !== 'POST' || !table) {
      res.writeHead(404, { ...corsHeaders(req), 'Content-Type': 'application/json' }).end('{"message":"not served"}');
      return;
    }
    let rows: Row[];
    try {
      const value: unknown = JSON.parse(await readBody(req));
      rows = (Array.isArray(value) ? value : [value]) as Row[];
    } catch {
      res.writeHead(400, { ...corsHeaders(req), 'Content-Type': 'application/json' }).end('{"message":"invalid JSON"}');
      return;
    }
    const stored = rows.map((row) => {
      log.push({ kind: 'insert', table, row, headers: { ...req.headers } });
      return insert(table, row);
    });
    const representation = String(req.headers.prefer ?? '').includes('return=representation');
    res.writeHead(201, { ...corsHeaders(req), ...(representation ? { 'Content-Type': 'application/json' } : {}) });
    res.end(representation ? JSON.stringify(stored) : undefined);
  }

  function memberOf(sub: Subscription): ChannelMember {
    sub.member ??= {
      topic: sub.topic,
      get joined() {
        return sub.joined && subscriptions.has(sub);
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

  function onFrame(socket: WebSocket, frame: Frame, v2: boolean, owned: Map<string, Subscription>) {
    const reply = (topic: string, ref: string | null, joinRef: string | null, status: string, response: unknown) =>
      socket.send(encodeFrame({ join_ref: joinRef, ref, topic, event: 'phx_reply', payload: { status, response } }, v2));
    if (frame.topic === 'phoenix' && frame.event === 'heartbeat') return reply('phoenix', frame.ref, null, 'ok', {});
    if (frame.event === 'phx_join') {
      const config = (frame.payload.config ?? {}) as { postgres_changes?: PostgresFilter[] };
      const filters = config.postgres_changes ?? [];
      const sub: Subscription = {
        socket, v2, joinRef: frame.join_ref ?? frame.ref, topic: frame.topic, joined: false,
        bindings: filters.map((f) => ({ ...f, id: nextBindingId++ })),
      };
      // A rejoin of the topic on this socket replaces the earlier subscription.
      const earlier = owned.get(frame.topic);
      if (earlier) subscriptions.delete(earlier);
      if (earlier?.member) channels.left(earlier.member);
      owned.set(frame.topic, sub);
      subscriptions.add(sub);
      log.push({ kind: 'join', topic: frame.topic, postgresChanges: filters, accessToken: frame.payload.access_token as string | undefined });
      const script = joins;
      if (script.reply === 'silent') return;
      setTimeout(() => {
        if (socket.readyState !== socket.OPEN) return;
        if (script.reply === 'error') {
          log.push({ kind: 'joined', topic: frame.topic, status: 'error' });
          reply(frame.topic, frame.ref, sub.joinRef, 'error', { reason: 'scripted join error' });
          return;
        }
        sub.joined = true;
        log.push({ kind: 'joined', topic: frame.topic, status: 'ok' });
        const postgres_changes = sub.bindings.map(({ id, event, schema, table, filter }) => ({ id, event, schema, table, filter }));
        reply(frame.topic, frame.ref, sub.joinRef, 'ok', { postgres_changes });
        channels.joined(memberOf(sub), (frame.payload.config ?? {}) as Record<string, unknown>);
      }, script.delayMs ?? 0);
      return;
    }
    if (frame.event === 'phx_leave') {
      const sub = owned.get(frame.topic);
      if (sub) subscriptions.delete(sub);
      if (sub?.member) channels.left(sub.member);
      owned.delete(frame.topic);
      log.push({ kind: 'leave', topic: frame.topic });
      return reply(frame.topic, frame.ref, frame.join_ref, 'ok', {});
    }
    const sub = owned.get(frame.topic);
    if (sub?.joined && channels.frame(memberOf(sub), frame.event, frame.ref, frame.payload)) return;
    // access_token and anything else need no answer here.
  }

  const server = createServer((req, res) => {
    void answerRest(req, res).catch(() => res.writeHead(500).end());
  });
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
        if (decoded) onFrame(ws, decoded.frame, decoded.v2, owned);
      });
      ws.on('close', () => {
        for (const sub of owned.values()) {
          subscriptions.delete(sub);
          if (sub.member) channels.left(sub.member);
        }
      });
    });
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(listenPort, '127.0.0.1', resolve);
  });
  const { port } = server.address() as AddressInfo;

  return {
    url: `http://127.0.0.1:${port}`,
    insert: (table, row) => void insert(table, row),
    onInsert(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    scriptJoins(script) {
      joins = script;
    },
    tables,
    broadcast: (name, event, payload) => channels.broadcast(`realtime:${name}`, event, payload),
    presence: (name) => channels.presence(`realtime:${name}`),
    log: () => log.slice(),
    reset() {
      log = [];
      joins = { reply: 'ok' };
      tables.reset();
    },
    close: () =>
      new Promise((resolve) => {
        for (const client of wss.clients) client.terminate();
        wss.close();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
