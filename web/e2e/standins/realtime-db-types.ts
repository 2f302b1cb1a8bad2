// What the realtime-database stand-in offers its tests: its rows, how joins are scripted, and the
// log of what happened (realtime-db-standin.ts).
import type { ChannelLogEntry } from './realtime-db-channels';
import type { StandInTables } from './realtime-db-tables';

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
