// Runs the stand-ins as servers of their own, on the loopback ports the stand-in build of the
// program was given (program.env), for black-box tests of the real program. Tests script them
// through their control endpoints. Prints "ready" once every server listens.
//   node serve.mjs program.env
import { startMediaServerStandIn } from './media-server-standin';
import { startRealtimeDbStandIn } from './realtime-db-standin';
import { startRestStandIn } from './rest-standin';
import { portOf, settings } from './serve-settings';

const env = settings(process.argv[2]);
const rest = await startRestStandIn(portOf(env.NEXT_PUBLIC_ORVEL_API_BASE_URL));
const db = await startRealtimeDbStandIn(portOf(env.NEXT_PUBLIC_SUPABASE_URL));
const media = await startMediaServerStandIn({ db, port: portOf(env.NEXT_PUBLIC_WRTC_DEFAULT_URL), sessionEvents: rest.logs.record });
console.log('ready');
for (const signal of ['SIGTERM', 'SIGINT'] as const) {
  process.on(signal, () => void Promise.all([rest.close(), media.close(), db.close()]).then(() => process.exit(0)));
}
