// Builds the static exports the browser tests run against, unless they are newer than every
// source: "shipped" is web/out exactly as `npm run build` makes it for the desktop shell; "e2e"
// is the website's build (the shell's pages plus those only a browser reaches, such as
// "/landing") with the test-only routes (app/**/page.e2e.tsx), in e2e/.export. VEMORA_SHIPPED_EXPORT names a
// ready copy of the shipped export (the host build's), used instead of building one.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export type ExportKind = 'shipped' | 'e2e';

export const WEB_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '..');

const SOURCES = [
  'app', 'components', 'lib', 'public', 'scripts',
  'next.config.ts', 'tailwind.config.ts', 'postcss.config.mjs', 'tsconfig.json', 'package-lock.json',
];

export function exportDir(kind: ExportKind): string {
  if (kind === 'e2e') return join(WEB_DIR, 'e2e', '.export');
  return process.env.VEMORA_SHIPPED_EXPORT || join(WEB_DIR, 'out');
}

function newestMtime(path: string): number {
  if (!existsSync(path)) return 0;
  const info = statSync(path);
  if (!info.isDirectory()) return info.mtimeMs;
  let newest = info.mtimeMs;
  for (const entry of readdirSync(path)) newest = Math.max(newest, newestMtime(join(path, entry)));
  return newest;
}

function isFresh(dir: string): boolean {
  const stamp = join(dir, 'index.html');
  if (!existsSync(stamp)) return false;
  const sources = Math.max(...SOURCES.map((s) => newestMtime(join(WEB_DIR, s))));
  return statSync(stamp).mtimeMs >= sources;
}

export function ensureExport(kind: ExportKind): string {
  const dir = exportDir(kind);
  if (isFresh(dir)) return dir;
  if (kind === 'shipped' && process.env.VEMORA_SHIPPED_EXPORT) {
    throw new Error(`the shipped export at ${dir} is older than the web sources (run scripts/build)`);
  }
  console.log(`building the ${kind} export (${dir})`);
  const env: NodeJS.ProcessEnv = { ...process.env, NEXT_TELEMETRY_DISABLED: '1' };
  if (kind === 'e2e') env.VEMORA_E2E_ROUTES = '1';
  else delete env.VEMORA_E2E_ROUTES;
  try {
    execFileSync(join(WEB_DIR, 'node_modules', '.bin', 'next'), ['build'], { cwd: WEB_DIR, env, stdio: 'pipe' });
    if (kind === 'shipped') {
      execFileSync(process.execPath, [join(WEB_DIR, 'scripts', 'prune-export.mjs'), dir], { cwd: WEB_DIR, stdio: 'pipe' });
    }
  } catch (error) {
    const { stdout, stderr } = error as { stdout?: Buffer; stderr?: Buffer };
    throw new Error(`next build (${kind}) failed:\n${stdout ?? ''}${stderr ?? ''}`);
  }
  return dir;
}
