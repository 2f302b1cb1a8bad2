// A stand-in for the hosted database as the session's signalling uses it, on 127.0.0.1: the
// realtime websocket (realtime-db-socket.ts) and the REST insert into a table (realtime-db-rest.ts),
// whose rows go out as INSERT changes to every joined channel whose filter they match
// (realtime-db-changes.ts). Tests script how joins are answered and read an ordered log of what
// happened. Rows are kept and read back through the REST query protocol (realtime-db-tables.ts);
// channels carry broadcast and presence (realtime-db-channels.ts).
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { insert } from './realtime-db-changes';
import { answerRest } from './realtime-db-rest';
import { serveRealtimeSocket } from './realtime-db-socket';
import { createRealtimeDbState } from './realtime-db-state';
import type { RealtimeDbStandIn } from './realtime-db-types';

export type { DbLogEntry, JoinScript, PostgresFilter, RealtimeDbStandIn, Row } from './realtime-db-types';

/** Listens on the loopback `listenPort`; 0 (the default) lets the system choose. */
export async function startRealtimeDbStandIn(listenPort = 0): Promise<RealtimeDbStandIn> {
  const state = createRealtimeDbState();
  const server = createServer((req, res) => {
    void answerRest(state, req, res).catch(() => res.writeHead(500).end());
  });
  const wss = serveRealtimeSocket(state, server);
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(listenPort, '127.0.0.1', resolve);
  });
  const { port } = server.address() as AddressInfo;

  return {
    url: `http://127.0.0.1:${port}`,
    insert: (table, row) => void insert(state, table, row),
    onInsert(listener) {
      state.listeners.add(listener);
      return () => state.listeners.delete(listener);
    },
    scriptJoins(script) {
      state.joins = script;
    },
    tables: state.tables,
    broadcast: (name, event, payload) => state.channels.broadcast(`realtime:${name}`, event, payload),
    presence: (name) => state.channels.presence(`realtime:${name}`),
    log: () => state.log.slice(),
    reset() {
      state.log = [];
      state.joins = { reply: 'ok' };
      state.tables.reset();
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
