// Runs the stand-ins as servers of their own, on the loopback ports the stand-in build of the
// program was given (program.env), for black-box tests of the real program. Tests script them
// through their control endpoints. Prints "ready" once every server listens.
//   node serve.mjs program.env
import { readFileSync } from 'node:fs';
import { startMediaServerStandIn } from './media-server-standin';
import { startRealtimeDbStandIn } from './realtime-db-standin';
import { startRestStandIn } from './rest-standin';

function settings(file: string): Record<string, string> {
  const entries = readFileSync(file, 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]);
  return Object.fromEntries(entries);
}

function portOf(url: string): number {
  const u = new URL(url);
  if (u.hostname !== '127.0.0.1') throw new Error(`a stand-in listens on 127.0.0.1 only, not ${url}`);
  return Number(u.port);
}

const env = settings(process.argv[2]);
const rest = await startRestStandIn(portOf(env.NEXT_PUBLIC_ORVEL_API_BASE_URL));
const db = await startRealtimeDbStandIn(portOf(env.NEXT_PUBLIC_SUPABASE_URL));
const media = await startMediaServerStandIn({ db, port: portOf(env.NEXT_PUBLIC_WRTC_DEFAULT_URL) });
console.log('ready');
for (const signal of ['SIGTERM', 'SIGINT'] as const) {
  process.on(signal, () => void Promise.all([rest.close(), media.close(), db.close()]).then(() => process.exit(0)));
}
