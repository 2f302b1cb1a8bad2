// The realtime-database stand-in's REST routes: the insert into a table and the read of its rows
// (realtime-db-tables.ts), and the log for tests of other processes: GET /__control/log.
import type { IncomingMessage, ServerResponse } from 'node:http';
import { corsHeaders, readBody } from './http-helpers';
import { insert } from './realtime-db-changes';
import type { RealtimeDbState } from './realtime-db-state';
import type { Row } from './realtime-db-types';

export async function answerRest(state: RealtimeDbState, req: IncomingMessage, res: ServerResponse) {
  if (req.method === 'OPTIONS') {
    res.writeHead(204, corsHeaders(req)).end();
    return;
  }
  if (req.method === 'GET' && req.url === '/__control/log') {
    res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(state.log));
    return;
  }
  const table = /^\/rest\/v1\/([A-Za-z0-9_]+)(?:\?|$)/.exec(req.url ?? '')?.[1];
  if (req.method === 'GET' && table) {
    const query = new URLSearchParams((req.url ?? '').split('?')[1] ?? '');
    state.log.push({ kind: 'select', table, query: query.toString(), headers: { ...req.headers } });
    const read = state.tables.read(table, query, req.headers);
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
    state.log.push({ kind: 'insert', table, row, headers: { ...req.headers } });
    return insert(state, table, row);
  });
  const representation = String(req.headers.prefer ?? '').includes('return=representation');
  res.writeHead(201, { ...corsHeaders(req), ...(representation ? { 'Content-Type': 'application/json' } : {}) });
  res.end(representation ? JSON.stringify(stored) : undefined);
}
