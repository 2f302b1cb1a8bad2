// The host's allowed-command set for the window "main", read from the host's own table so the
// fake bridge refuses exactly what the real one refuses.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const TABLE = resolve(dirname(fileURLToPath(import.meta.url)), '../../../host/core/config/allowed_command_set.cpp');

/** Full operation names, "plugin:window|set_size", of the table in `source`. */
export function parseAllowedCommands(source: string): string[] {
  const start = source.indexOf('admitted_operations()');
  const end = source.indexOf('return table;', start);
  if (start < 0 || end < 0) throw new Error('the allowed-command table was not found');
  const table = source.slice(start, end).replace(/\/\/[^\n]*/g, '');
  const names: string[] = [];
  for (const group of table.matchAll(/\{\s*"([a-z-]+)"\s*,\s*\{([^}]*)\}\s*\}/g)) {
    for (const op of group[2].matchAll(/"([a-z_]+)"/g)) names.push(`plugin:${group[1]}|${op[1]}`);
  }
  if (names.length === 0) throw new Error('the allowed-command table is empty');
  return names;
}

export function allowedCommands(): string[] {
  return parseAllowedCommands(readFileSync(TABLE, 'utf8'));
}
