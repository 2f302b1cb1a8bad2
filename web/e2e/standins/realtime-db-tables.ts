// The realtime-database stand-in's tables and their reads as PostgREST answers them to
// supabase-js: GET /rest/v1/{table}?select=...&{column}=eq.{value}&order={column}.{asc|desc}&limit=n,
// and the single-object form (Accept: application/vnd.pgrst.object+json) that answers 406
// unless exactly one row matches.
import type { IncomingHttpHeaders } from 'node:http';

export type TableRow = Record<string, unknown>;

export interface TableRead {
  status: number;
  body: unknown;
  headers: Record<string, string>;
}

export interface StandInTables {
  add(table: string, row: TableRow): void;
  /** Replaces the row whose `keys` columns equal the given row's, merging its columns; else adds it. */
  upsert(table: string, row: TableRow, keys: string[]): TableRow;
  rows(table: string): TableRow[];
  /** The answer to a GET of `/rest/v1/{table}?{query}`. */
  read(table: string, query: URLSearchParams, headers: IncomingHttpHeaders): TableRead;
  reset(): void;
}

const RESERVED = new Set(['select', 'order', 'limit', 'offset']);

/** "eq.value", "neq.value", "in.(a,b)", "is.null": the forms a viewer's filters take. */
function matches(row: TableRow, column: string, expression: string): boolean | null {
  const dot = expression.indexOf('.');
  if (dot < 0) return null;
  const op = expression.slice(0, dot);
  const value = expression.slice(dot + 1);
  const cell = row[column];
  const text = cell === null || cell === undefined ? null : String(cell);
  switch (op) {
    case 'eq': return text === value;
    case 'neq': return text !== value;
    case 'is': return value === 'null' ? text === null : null;
    case 'in': {
      const list = /^\((.*)\)$/.exec(value)?.[1];
      return list === undefined ? null : list.split(',').map((v) => v.replace(/^"|"$/g, '')).includes(text ?? '');
    }
    default: return null;
  }
}

function compare(a: unknown, b: unknown): number {
  if (a === b) return 0;
  if (a === null || a === undefined) return 1;
  if (b === null || b === undefined) return -1;
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  return String(a) < String(b) ? -1 : 1;
}

export function createStandInTables(): StandInTables {
  let tables = new Map<string, TableRow[]>();
  const rowsOf = (table: string) => {
    let rows = tables.get(table);
    if (!rows) tables.set(table, (rows = []));
    return rows;
  };

  return {
    add: (table, row) => void rowsOf(table).push({ ...row }),
    upsert(table, row, keys) {
      const rows = rowsOf(table);
      const index = rows.findIndex((r) => keys.every((k) => String(r[k]) === String(row[k])));
      const merged = index >= 0 ? { ...rows[index], ...row } : { ...row };
      if (index >= 0) rows[index] = merged;
      else rows.push(merged);
      return merged;
    },
    rows: (table) => rowsOf(table).map((r) => ({ ...r })),
    read(table, query, headers) {
      const json = { 'Content-Type': 'application/json; charset=utf-8' };
      let rows = rowsOf(table).slice();
      for (const [column, expression] of query) {
        if (RESERVED.has(column)) continue;
        const kept: TableRow[] = [];
        for (const row of rows) {
          const ok = matches(row, column, expression);
          if (ok === null) return { status: 400, body: { message: `unsupported filter ${column}=${expression}` }, headers: json };
          if (ok) kept.push(row);
        }
        rows = kept;
      }
      for (const term of (query.get('order') ?? '').split(',').filter(Boolean).reverse()) {
        const [column, direction] = term.split('.');
        rows.sort((a, b) => (direction === 'desc' ? -1 : 1) * compare(a[column], b[column]));
      }
      const limit = Number(query.get('limit') ?? NaN);
      if (Number.isInteger(limit) && limit >= 0) rows = rows.slice(0, limit);
      const select = (query.get('select') ?? '*').split(',').filter(Boolean);
      const picked = rows.map((row) =>
        select.includes('*') ? { ...row } : Object.fromEntries(select.map((column) => [column, row[column] ?? null])),
      );
      if (String(headers.accept ?? '').includes('application/vnd.pgrst.object+json')) {
        if (picked.length !== 1) {
          return { status: 406, body: { code: 'PGRST116', details: `The result contains ${picked.length} rows`, message: 'JSON object requested, multiple (or no) rows returned' }, headers: json };
        }
        return { status: 200, body: picked[0], headers: json };
      }
      return { status: 200, body: picked, headers: { ...json, 'Content-Range': picked.length === 0 ? '*/*' : `0-${picked.length - 1}/*` } };
    },
    reset() {
      tables = new Map();
    },
  };
}
