// Runs the stand-ins as servers of their own, on the loopback ports the stand-in build of the
// program was given (program.env), for black-box tests of the real program. Tests script them
// through their control endpoints. Prints "ready" once every server listens.
//   node serve.mjs program.env
import { startMediaServerStandIn } from './media-server-standin';
import { startRealtimeDbStandIn } from './realtime-db-standin';
import { startRestStandIn } from './rest-standin';
import { portOf, settings } from './serve-settings';
import { startUpdateStorageStandIn } from './update-storage-standin';
import { startWebsiteStandIn } from './website-site';

const env = settings(process.argv[2]);
const db = await startRealtimeDbStandIn(portOf(env.NEXT_PUBLIC_SUPABASE_URL));
const rest = await startRestStandIn(portOf(env.NEXT_PUBLIC_ORVEL_API_BASE_URL), [], {
  onShareCreated: (share) => db.insert('shared_sessions', { share_code: share.shareCode, doc_num: share.docNum }),
});
const media = await startMediaServerStandIn({ db, port: portOf(env.NEXT_PUBLIC_WRTC_DEFAULT_URL), sessionEvents: rest.logs.record });
const updates = await startUpdateStorageStandIn(portOf(env.VEMORA_UPDATE_STORAGE_URL));
// The website's pages (the share viewer among them), given the export the program carries.
const site = process.env.VEMORA_STANDIN_SITE ? await startWebsiteStandIn(portOf(env.NEXT_PUBLIC_AUTH_WEB_BASE), process.env.VEMORA_STANDIN_SITE) : null;
console.log('ready');
for (const signal of ['SIGTERM', 'SIGINT'] as const) {
  process.on(signal, () => void Promise.all([rest.close(), media.close(), db.close(), updates.close(), site?.close()]).then(() => process.exit(0)));
}
