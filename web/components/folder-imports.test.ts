// The folders of components/ import each other one way only: a leaf that two features share goes
// to components/ui or lib/, so that a change in one feature never reaches back into it.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const ROOT = path.resolve(__dirname, '..');
const SPECIFIER = /(?:from\s+|import\s*\(\s*|import\s+|require\s*\(\s*)['"]([^'"]+)['"]/g;

type Sources = Record<string, string>;

/** The folder of components/ that `specifier`, written in `file`, lands in, or null. */
function componentFolder(specifier: string, file: string): string | null {
  let target: string;
  if (specifier.startsWith('@/')) target = path.join(ROOT, specifier.slice(2));
  else if (specifier.startsWith('.')) target = path.resolve(path.dirname(path.join(ROOT, file)), specifier);
  else return null;
  const parts = path.relative(ROOT, target).split(path.sep);
  return parts[0] === 'components' && parts.length > 2 ? parts[1] : null;
}

/** Each pair of folders of components/ that import each other, with one import of each way. */
function mutualFolderImports(sources: Sources): string[] {
  const edges = new Map<string, string>();
  for (const [file, text] of Object.entries(sources)) {
    const parts = file.split('/');
    if (parts[0] !== 'components' || parts.length < 3) continue;
    for (const match of text.matchAll(SPECIFIER)) {
      const to = componentFolder(match[1], file);
      if (to !== null && to !== parts[1] && !edges.has(`${parts[1]} ${to}`)) edges.set(`${parts[1]} ${to}`, `${file}: ${match[1]}`);
    }
  }
  const found: string[] = [];
  for (const [key, first] of edges) {
    const [from, to] = key.split(' ');
    const back = edges.get(`${to} ${from}`);
    if (back && from < to) found.push(`${from} <-> ${to} (${first}; ${back})`);
  }
  return found;
}

function componentSources(): Sources {
  const sources: Sources = {};
  const walk = (dir: string) => {
    for (const entry of readdirSync(path.join(ROOT, dir), { withFileTypes: true })) {
      const file = `${dir}/${entry.name}`;
      if (entry.isDirectory()) walk(file);
      else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) sources[file] = readFileSync(path.join(ROOT, file), 'utf8');
    }
  };
  walk('components');
  return sources;
}

describe('the folders of components/', () => {
  it('import each other one way only', () => {
    expect(mutualFolderImports(componentSources())).toEqual([]);
  });

  it.each([
    ['aliased', "import { A } from '@/components/b/a';", "import { B } from '@/components/a/b';"],
    ['relative', "import { A } from '../b/a';", "export { B } from '../a/b';"],
    ['dynamic', "const a = import('@/components/b/a');", "import type { B } from '@/components/a/b';"],
    ['for its effect', "import '@/components/b/a';", "import { B } from '@/components/a/b';"],
  ])('finds a pair that imports each other (%s)', (_, inA, inB) => {
    const pairs = mutualFolderImports({ 'components/a/x.tsx': inA, 'components/b/y.tsx': inB, 'components/c/z.tsx': "import '@/components/a/x';" });
    expect(pairs).toEqual([expect.stringMatching(/^a <-> b /)]);
  });
});
