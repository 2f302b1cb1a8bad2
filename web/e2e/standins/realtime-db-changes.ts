// Inserted rows go out as INSERT changes to every joined channel whose postgres_changes filter
// ("column=eq.value") they match.
import { encodeFrame } from './realtime-db-frames';
import type { RealtimeDbState } from './realtime-db-state';
import type { Row } from './realtime-db-types';

const COLUMN_TYPES: Record<string, string> = { id: 'int8', payload: 'jsonb', created_at: 'timestamptz' };

/** "column=eq.value": the only filter form the signalling uses. */
function matchesFilter(filter: string | undefined, row: Row): boolean {
  if (!filter) return true;
  const match = /^([^=]+)=eq\.(.*)$/.exec(filter);
  return match !== null && String(row[match[1]] ?? '') === match[2];
}

function deliver(state: RealtimeDbState, table: string, row: Row) {
  for (const sub of state.subscriptions) {
    if (!sub.joined) continue;
    const ids = sub.bindings
      .filter((b) => (b.event === 'INSERT' || b.event === '*') && (b.schema ?? 'public') === 'public')
      .filter((b) => (b.table ?? table) === table && matchesFilter(b.filter, row))
      .map((b) => b.id);
    if (ids.length === 0) continue;
    const columns = Object.keys(row).map((name) => ({ name, type: COLUMN_TYPES[name] ?? 'text' }));
    const data = { schema: 'public', table, commit_timestamp: row.created_at, type: 'INSERT', columns, record: row, errors: null };
    sub.socket.send(encodeFrame({ join_ref: sub.joinRef, ref: null, topic: sub.topic, event: 'postgres_changes', payload: { ids, data } }, sub.v2));
    state.log.push({ kind: 'change', topic: sub.topic, table, row });
  }
}

/** Stores the row (with its id and time) and tells the listeners and the joined channels. */
export function insert(state: RealtimeDbState, table: string, fields: Row): Row {
  const row = { id: state.nextRowId++, ...fields, created_at: new Date().toISOString() };
  state.tables.add(table, row);
  for (const listener of state.listeners) listener(table, row);
  deliver(state, table, row);
  return row;
}
