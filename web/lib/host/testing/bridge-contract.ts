// The bridge's contract, host/core/config/bridge_contract.json, as the host embeds it: what the
// page may call with which arguments. Checks calls against it and renders from it the page's
// argument types (lib/host/contract.ts) and the tables of docs/bridge.md.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const TOP = resolve(dirname(fileURLToPath(import.meta.url)), '../../../..');
export const CONTRACT_PATH = resolve(TOP, 'host/core/config/bridge_contract.json');
export const TYPES_PATH = resolve(TOP, 'web/lib/host/contract.ts');
export const DOCS_PATH = resolve(TOP, 'docs/bridge.md');

/** Argument key → type: "string", "string?" (optional, null reads as absent), "u32", "size" ... */
type Args = Record<string, string>;

interface Row {
  name: string;
  args: Args;
  answer: string;
  note?: string;
  unread?: string[];
}

export interface CommandRow extends Row {
  runs: 'ui' | 'worker';
  caller?: boolean;
  bytes?: boolean;
  headers?: string[];
  body: string;
}

export interface OperationRow extends Row {
  progress?: string;
}

export interface BridgeContract {
  types: Record<string, Args>;
  commands: CommandRow[];
  operations: Record<string, OperationRow[]>;
}

export function readBridgeContract(): BridgeContract {
  return JSON.parse(readFileSync(CONTRACT_PATH, 'utf8')) as BridgeContract;
}

/** The row of a command name or "plugin:service|operation", or undefined. */
export function rowOf(contract: BridgeContract, command: string): Row | CommandRow | undefined {
  const service = /^plugin:([^|]+)\|(.*)$/.exec(command);
  if (!service) return contract.commands.find((c) => c.name === command);
  return contract.operations[service[1]]?.find((o) => o.name === service[2]);
}

const optional = (type: string) => type.endsWith('?');
const base = (type: string) => type.replace(/\?$/, '');

function valueErrors(contract: BridgeContract, type: string, value: unknown, where: string): string[] {
  if (value === undefined || value === null) {
    return optional(type) || type === 'any' ? [] : [`${where} is required (${type})`];
  }
  const t = base(type);
  const fields = contract.types[t];
  if (fields) {
    if (typeof value !== 'object' || Array.isArray(value)) return [`${where} is not an object (${type})`];
    return argErrors(contract, fields, value as Record<string, unknown>, where);
  }
  const integer = (low: number, high: number) => Number.isInteger(value) && (value as number) >= low && (value as number) <= high;
  const fits: Record<string, () => boolean> = {
    string: () => typeof value === 'string',
    strings: () => Array.isArray(value) && value.every((v) => typeof v === 'string'),
    boolean: () => typeof value === 'boolean',
    number: () => typeof value === 'number' && Number.isFinite(value),
    pixels: () => typeof value === 'number' && Number.isFinite(value),
    i32: () => integer(-(2 ** 31), 2 ** 31 - 1),
    u32: () => integer(0, 2 ** 32 - 1),
    any: () => true,
  };
  if (!fits[t]) return [`${where} has a type the contract does not know: ${type}`];
  return fits[t]() ? [] : [`${where} is not ${type}: ${JSON.stringify(value)}`];
}

function argErrors(contract: BridgeContract, declared: Args, args: Record<string, unknown>, where: string): string[] {
  const errors = Object.keys(args).filter((key) => !(key in declared)).map((key) => `${where}.${key} is not in the contract`);
  for (const [key, type] of Object.entries(declared)) errors.push(...valueErrors(contract, type, args[key], `${where}.${key}`));
  return errors;
}

/** What is wrong with a call of `command` with `args` by the contract; empty when nothing. */
export function callErrors(contract: BridgeContract, command: string, args: unknown): string[] {
  const row = rowOf(contract, command);
  if (!row) return [`${command} is not in the contract`];
  if ('bytes' in row && row.bytes) {
    return args instanceof ArrayBuffer || ArrayBuffer.isView(args) || Array.isArray(args) ? [] : [`${command} takes raw bytes`];
  }
  if (typeof args !== 'object' || args === null || Array.isArray(args)) return [`${command} takes an object of arguments`];
  return argErrors(contract, row.args, args as Record<string, unknown>, command);
}

// --- lib/host/contract.ts

function tsType(contract: BridgeContract, type: string): string {
  const fields = contract.types[base(type)];
  const plain = fields
    ? `{ ${Object.entries(fields).map(([k, t]) => `${k}: ${tsType(contract, t)}`).join('; ')} }`
    : ({ string: 'string', strings: 'string[]', boolean: 'boolean', any: 'unknown' } as Record<string, string>)[base(type)] ?? 'number';
  return optional(type) ? `${plain} | null` : plain;
}

function tsArgs(contract: BridgeContract, args: Args): string {
  const entries = Object.entries(args);
  if (entries.length === 0) return 'NoArgs';
  return `{ ${entries.map(([k, t]) => `${k}${optional(t) ? '?' : ''}: ${tsType(contract, t)}`).join('; ')} }`;
}

export function renderTypes(contract: BridgeContract): string {
  const commands = contract.commands.filter((c) => !c.bytes).map((c) => `  ${c.name}: ${tsArgs(contract, c.args)};`);
  const operations = Object.entries(contract.operations).flatMap(([service, rows]) => [
    `  '${service}': {`,
    ...rows.map((o) => `    ${o.name}: ${tsArgs(contract, o.args)};`),
    '  };',
  ]);
  return [
    '// Generated from host/core/config/bridge_contract.json; do not edit. Rewrite it with',
    '// `UPDATE_BRIDGE_CONTRACT=1 npx vitest run lib/host/contract.test.ts`.',
    '',
    'export type NoArgs = Record<string, never>;',
    '',
    '/** The arguments of each application command that takes JSON. */',
    'export interface CommandArgs {',
    ...commands,
    '}',
    '',
    '/** The arguments of each host-service operation, by service and operation. */',
    'export interface OperationArgs {',
    ...operations,
    '}',
    '',
  ].join('\n');
}

// --- docs/bridge.md

const WORDS: Record<string, string> = {
  pixels: 'number', number: 'number', string: 'string', strings: 'strings', boolean: 'boolean', any: 'any JSON',
};

function docType(contract: BridgeContract, type: string): string {
  const fields = contract.types[base(type)];
  const word = fields ? `\`{${Object.keys(fields).join(', ')}}\`` : WORDS[base(type)] ?? base(type);
  return optional(type) && fields ? `${word} or null` : word;
}

/** "`x`, `y`: i32" for consecutive keys of one type; `label` is said once above the table. */
function docArgs(contract: BridgeContract, row: Row): string {
  const parts: Array<{ keys: string[]; type: string }> = [];
  for (const [key, type] of Object.entries(row.args)) {
    if (key === 'label' && type === 'string?') continue;
    const unread = row.unread?.includes(key) ? ' (not read)' : '';
    const shown = `\`${key}${optional(type) && !contract.types[base(type)] ? '?' : ''}\``;
    const word = docType(contract, type) + unread;
    const last = parts[parts.length - 1];
    if (last && last.type === word) last.keys.push(shown);
    else parts.push({ keys: [shown], type: word });
  }
  const listed = parts.map((p) => `${p.keys.join(', ')}: ${p.type}`).join('; ');
  return row.note ? `${listed} (${row.note})` : listed;
}

/** Rows of equal cells after the first merge: "`plugin:window|close`, `destroy`". */
function merged(rows: Array<{ name: string; cells: string[] }>): string[] {
  const out: Array<{ names: string[]; cells: string[] }> = [];
  for (const row of rows) {
    const last = out[out.length - 1];
    if (last && last.cells.join('|') === row.cells.join('|')) last.names.push(row.name);
    else out.push({ names: [row.name], cells: row.cells });
  }
  const cell = (text: string) => (text ? ` ${text} ` : ' ');
  return out.map((r) => `| \`${r.names[0]}\`${r.names.slice(1).map((n) => `, \`${n}\``).join('')} |${r.cells.map(cell).join('|')}|`);
}

function operationTable(contract: BridgeContract, services: string[], progress: boolean): string[] {
  const head = progress
    ? ['| operation | arguments | progress | success answers |', '|---|---|---|---|']
    : ['| operation | arguments | answer |', '|---|---|---|'];
  const rows = services.flatMap((service) => {
    const named = contract.operations[service].map((o) => ({
      name: o.name,
      cells: progress ? [docArgs(contract, o), o.progress ?? '', o.answer] : [docArgs(contract, o), o.answer],
    }));
    // The first operation of a row carries the service's full name.
    return merged(named).map((line) => line.replace(/^\| `/, `| \`plugin:${service}|`));
  });
  return [...head, ...rows];
}

function commandTable(contract: BridgeContract): string[] {
  const rows = contract.commands.map((c) => {
    const bytes = c.bytes ? [`raw bytes; header ${(c.headers ?? []).map((h) => `\`${h}\``).join(', ')}`] : [];
    return {
      name: c.name,
      cells: [[...bytes, docArgs(contract, c)].filter(Boolean).join('; '), c.answer, c.runs === 'ui' ? 'UI' : 'worker', c.body],
    };
  });
  return ['| command | arguments | success answers | runs | body |', '|---|---|---|---|---|', ...merged(rows)];
}

/** The generated tables of docs/bridge.md, by the name of their marker. */
export function renderDocTables(contract: BridgeContract): Record<string, string> {
  const services = Object.keys(contract.operations);
  return {
    operations: operationTable(contract, services.filter((s) => s !== 'updater'), false).join('\n'),
    commands: commandTable(contract).join('\n'),
    updater: operationTable(contract, ['updater'], true).join('\n'),
  };
}

const MARKER = /(<!-- generated from host\/core\/config\/bridge_contract\.json: (\w+) -->\n)[\s\S]*?\n(<!-- end of the generated table -->)/g;

/** `docs` with each marked table replaced by its rendering. */
export function withDocTables(docs: string, tables: Record<string, string>): string {
  return docs.replace(MARKER, (_all, open: string, name: string, close: string) => {
    if (!(name in tables)) throw new Error(`docs/bridge.md marks a table the contract does not render: ${name}`);
    return `${open}${tables[name]}\n${close}`;
  });
}
