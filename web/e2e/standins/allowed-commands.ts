// The host's allowed-command set for the window "main", read from the data file the host embeds,
// so the fake bridge refuses exactly what the real one refuses.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const TABLE = resolve(dirname(fileURLToPath(import.meta.url)), '../../../host/core/config/allowed_operations.json');

/** Full operation names, "plugin:window|set_size", of a {service: [operation ...]} table. */
export function parseAllowedCommands(json: string): string[] {
  const table: unknown = JSON.parse(json);
  if (typeof table !== 'object' || table === null || Array.isArray(table)) {
    throw new Error('the allowed operations are not a map of services');
  }
  const names: string[] = [];
  for (const [service, operations] of Object.entries(table)) {
    if (!Array.isArray(operations) || operations.some((op) => typeof op !== 'string')) {
      throw new Error(`the operations of ${service} are not a list of names`);
    }
    for (const op of operations) names.push(`plugin:${service}|${op}`);
  }
  if (names.length === 0) throw new Error('the allowed-command table is empty');
  return names;
}

export function allowedCommands(): string[] {
  return parseAllowedCommands(readFileSync(TABLE, 'utf8'));
}
