// The argument keys each operation of the host's own services reads, taken from the source of
// that service's handler: "plugin:window|set_size" → {"label", "value"}. A key counts for an
// operation when it is read inside that operation's branch, or outside every branch before the
// operation is handled (the window's label, read once for all operations after it). Only
// top-level keys count: what is read from a nested object (the width of a size) does not.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { basename, join } from 'node:path';

const READ_METHODS = [
  'string', 'optional_string', 'i32', 'optional_i32', 'u32', 'boolean', 'f64', 'rounded_i32', 'choice', 'strings',
  'optional_strings', 'object', 'optional_object', 'any', 'fail', 'required', 'find',
].join('|');
const KEYWORDS = new Set(['if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof']);

interface Source {
  path: string;
  text: string;
  /** The same text with comments and the insides of literals blanked, for matching brackets. */
  bare: string;
}

function blanked(text: string): string {
  let out = '';
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '/' && text[i + 1] === '/') {
      const end = text.indexOf('\n', i);
      const stop = end < 0 ? text.length : end;
      out += ' '.repeat(stop - i);
      i = stop;
    } else if (c === '/' && text[i + 1] === '*') {
      const stop = text.indexOf('*/', i + 2) + 2;
      out += text.slice(i, stop).replace(/[^\n]/g, ' ');
      i = stop;
    } else if (c === '"' || c === "'") {
      let j = i + 1;
      while (j < text.length && text[j] !== c) j += text[j] === '\\' ? 2 : 1;
      out += c + ' '.repeat(j - i - 1) + c;
      i = j + 1;
    } else {
      out += c;
      i += 1;
    }
  }
  return out;
}

/** The index of the bracket that closes the one at `open`. */
function closing(bare: string, open: number): number {
  const pair: Record<string, string> = { '(': ')', '{': '}', '[': ']' };
  const want = pair[bare[open]];
  let depth = 0;
  for (let i = open; i < bare.length; i++) {
    if (bare[i] === bare[open]) depth++;
    else if (bare[i] === want && --depth === 0) return i;
  }
  throw new Error(`unbalanced ${bare[open]} at ${open}`);
}

function sourcesUnder(folder: string): Source[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourcesUnder(path);
    if (!name.endsWith('.cpp')) return [];
    const text = readFileSync(path, 'utf8');
    return [{ path, text, bare: blanked(text) }];
  });
}

interface Body {
  source: Source;
  /** From just after `{` to the matching `}`. */
  start: number;
  end: number;
  /** Names through which the function reads the call's top-level arguments. */
  readers: Set<string>;
}

function bodyAt(source: Source, paramsOpen: number): Body {
  const paramsClose = closing(source.bare, paramsOpen);
  const open = source.bare.indexOf('{', paramsClose);
  const end = closing(source.bare, open);
  const start = open + 1;
  const text = source.text.slice(paramsOpen, end);
  const readers = new Set(
    [...text.matchAll(/\b(?:ArgReader|CommandCall)\s+(\w+)\s*[(;{]|\bconst\s+(?:ArgReader|Json|CommandCall)&\s*(\w+)/g)]
      .map((m) => m[1] ?? m[2]),
  );
  return { source, start, end, readers };
}

/** Functions of a file other than `call`, by name: the helpers a handler may read arguments through. */
function helpersOf(source: Source): Map<string, Body> {
  const helpers = new Map<string, Body>();
  for (const m of source.bare.matchAll(/\b(\w+)\s*\([^()]*\)\s*(?:const\s*)?\{/g)) {
    if (KEYWORDS.has(m[1]) || m[1] === 'call') continue;
    const open = m.index + m[0].indexOf('(');
    helpers.set(m[1], bodyAt(source, open));
  }
  return helpers;
}

interface Read {
  at: number;
  key: string;
}

/** The top-level keys `body` reads, where it reads them (a helper's reads at its call). */
function readsOf(body: Body, helpers: Map<string, Body>, seen = new Set<Body>()): Read[] {
  const { text, bare } = body.source;
  const direct = (from: number, to: number) =>
    [...text.slice(from, to).matchAll(new RegExp(`\\b(\\w+)\\s*(?:\\.|->)\\s*(?:${READ_METHODS})\\(\\s*"([A-Za-z_]+)"`, 'g'))]
      .filter((m) => body.readers.has(m[1]))
      .map((m) => ({ at: from + m.index, key: m[2] }));
  // A lambda that reads (`auto path_arg = [&] { return a.string("path"); }`) reads where it is called.
  const lambdas = [...bare.slice(body.start, body.end).matchAll(/\bauto\s+(\w+)\s*=\s*\[[^\]]*\]\s*(?:\([^()]*\))?\s*\{/g)]
    .map((m) => {
      const open = body.start + m.index + m[0].length - 1;
      return { name: m[1], start: open, end: closing(bare, open) };
    });
  const reads: Read[] = direct(body.start, body.end).filter((r) => !lambdas.some((l) => l.start <= r.at && r.at <= l.end));
  for (const l of lambdas) {
    const keys = direct(l.start, l.end).map((r) => r.key);
    for (const m of bare.slice(l.end, body.end).matchAll(new RegExp(`(?<![.>:\\w])${l.name}\\s*\\(`, 'g'))) {
      for (const key of keys) reads.push({ at: l.end + m.index, key });
    }
  }
  for (const m of bare.slice(body.start, body.end).matchAll(/(?<![.>:\w])(\w+)\s*\(/g)) {
    const helper = helpers.get(m[1]);
    if (!helper || seen.has(helper)) continue;
    const open = body.start + m.index + m[0].length - 1;
    const args = text.slice(open + 1, closing(bare, open)).split(',').map((a) => a.trim());
    if (!args.some((a) => body.readers.has(a))) continue; // a nested object handed on, not the call's arguments
    for (const r of readsOf(helper, helpers, new Set([...seen, helper]))) reads.push({ at: body.start + m.index, key: r.key });
  }
  return reads;
}

/** Operation name → keys, for the handler whose body is `body`. */
function operationReads(body: Body, helpers: Map<string, Body>): Map<string, Set<string>> {
  const { text, bare } = body.source;
  // Branches: `if (op == "a" || op == "b") ...` with their statement; guards: `if (op != "a") return ...`.
  const branches: Array<{ ops: string[]; start: number; end: number }> = [];
  const guards: Array<{ ops: string[]; at: number }> = [];
  const entries: Array<{ op: string; at: number }> = [];
  for (const m of bare.slice(body.start, body.end).matchAll(/\bif\s*\(/g)) {
    const open = body.start + m.index + m[0].length - 1;
    const close = closing(bare, open);
    const condition = text.slice(open, close);
    const equal = [...condition.matchAll(/\bop\s*==\s*"([a-z_]+)"/g)].map((c) => c[1]);
    const unequal = [...condition.matchAll(/\bop\s*!=\s*"([a-z_]+)"/g)].map((c) => c[1]);
    let first = close + 1;
    while (/\s/.test(bare[first])) first++;
    const end = bare[first] === '{' ? closing(bare, first) : bare.indexOf(';', first);
    if (equal.length > 0) branches.push({ ops: equal, start: open, end });
    else if (unequal.length > 0) guards.push({ ops: unequal, at: end });
  }
  // A table of queries: {"scale_factor", [&] { ... }}.
  for (const m of text.slice(body.start, body.end).matchAll(/\{\s*"([a-z_]+)"\s*,\s*\[/g)) {
    entries.push({ op: m[1], at: body.start + m.index });
  }
  const result = new Map<string, Set<string>>();
  const add = (op: string, key?: string) => {
    const keys = result.get(op) ?? new Set<string>();
    if (key) keys.add(key);
    result.set(op, keys);
  };
  for (const b of branches) b.ops.forEach((op) => add(op));
  for (const g of guards) g.ops.forEach((op) => add(op));
  for (const e of entries) add(e.op);
  for (const read of readsOf(body, helpers)) {
    const branch = branches.find((b) => b.start <= read.at && read.at <= b.end);
    if (branch) {
      branch.ops.forEach((op) => add(op, read.key));
      continue;
    }
    // Read outside every branch: it holds for what is handled after it.
    for (const b of branches) if (b.start > read.at) b.ops.forEach((op) => add(op, read.key));
    for (const e of entries) if (e.at > read.at) add(e.op, read.key);
    for (const g of guards) if (g.at < read.at) g.ops.forEach((op) => add(op, read.key));
  }
  return result;
}

/** "plugin:service|operation" → the top-level argument keys its handler in the host reads. */
export function hostServiceReads(hostDir: string): Map<string, Set<string>> {
  const sources = ['core', 'linux'].flatMap((folder) => sourcesUnder(join(hostDir, folder)));
  const registry = readFileSync(join(hostDir, 'core/services/host_service_router.cpp'), 'utf8');
  const services = [...registry.matchAll(/add\("([a-z-]+)",\s*std::make_unique<(\w+)>/g)];
  if (services.length === 0) throw new Error('the host registers no services');

  const handlerOf = (cls: string): Map<string, Set<string>> => {
    const source = sources.find((s) => new RegExp(`\\b${cls}::call\\s*\\(`).test(s.bare));
    if (!source) throw new Error(`no source defines ${cls}::call`);
    const at = source.bare.search(new RegExp(`\\b${cls}::call\\s*\\(`));
    const body = bodyAt(source, source.bare.indexOf('(', at));
    const reads = operationReads(body, helpersOf(source));
    if (reads.size > 0) return reads;
    // A service that hands every call on to a member of another class: that class's handler.
    const member = /\b(\w+_)\.call\(/.exec(source.text.slice(body.start, body.end));
    const header = member && readFileSync(source.path.replace(/\.cpp$/, '.h'), 'utf8');
    const type = member && header && new RegExp(`\\b(\\w+)\\s+${member[1]};`).exec(header);
    if (!type) throw new Error(`${cls}::call in ${basename(source.path)} handles no operation`);
    return handlerOf(type[1]);
  };

  const all = new Map<string, Set<string>>();
  for (const [, service, cls] of services) {
    for (const [op, keys] of handlerOf(cls)) all.set(`plugin:${service}|${op}`, keys);
  }
  return all;
}
