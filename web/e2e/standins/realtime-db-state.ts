// What the realtime-database stand-in's REST routes and websocket share: the joined channels, the
// stored rows, the join script and the log.
import type { WebSocket } from 'ws';
import { createStandInChannels, type ChannelMember, type StandInChannels } from './realtime-db-channels';
import { createStandInTables, type StandInTables } from './realtime-db-tables';
import type { DbLogEntry, JoinScript, PostgresFilter, Row } from './realtime-db-types';

export interface Subscription {
  socket: WebSocket;
  v2: boolean;
  joinRef: string | null;
  topic: string;
  bindings: Array<PostgresFilter & { id: number }>;
  joined: boolean;
  member?: ChannelMember;
}

export interface RealtimeDbState {
  subscriptions: Set<Subscription>;
  listeners: Set<(table: string, row: Row) => void>;
  log: DbLogEntry[];
  joins: JoinScript;
  nextRowId: number;
  nextBindingId: number;
  tables: StandInTables;
  channels: StandInChannels;
}

export function createRealtimeDbState(): RealtimeDbState {
  const state: RealtimeDbState = {
    subscriptions: new Set(),
    listeners: new Set(),
    log: [],
    joins: { reply: 'ok' },
    nextRowId: 1,
    nextBindingId: 1000,
    tables: createStandInTables(),
    channels: createStandInChannels((entry) => state.log.push(entry)),
  };
  return state;
}
