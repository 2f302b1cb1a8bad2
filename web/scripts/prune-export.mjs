#!/usr/bin/env node
// The desktop shell embeds no page for "/landing": that route only serves ordinary browsers,
// and inside the shell it ends on what the host serves for an unknown path. Drop its page and
// payload from the static export.
import { rmSync } from 'node:fs';
import { join, resolve } from 'node:path';

export const BROWSER_ONLY_PAGES = ['landing.html', 'landing.txt'];

export function pruneExport(dir) {
  for (const name of BROWSER_ONLY_PAGES) rmSync(join(dir, name), { force: true });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  pruneExport(resolve(process.argv[2] ?? 'out'));
}
