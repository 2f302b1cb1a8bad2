// The stand-ins of the remote services for `scripts/start --local`, on the loopback ports of
// program.env: the REST service with one approved local user (credits, a few documents, an
// affiliation glossary, and sharing), the website's "/desktop-auth" page that signs that user in at
// once (and, given the web interface's export in VEMORA_STANDIN_SITE, the website's other pages,
// among them the share viewer), the media server that echoes the microphone as the interpreter
// voice and sends a transcript for each stretch of speech (to the viewers of a shared recording
// too), and the realtime database. Prints "ready" once all of them listen. Given
// a private folder, the local user's tokens are kept there, so that a restart accepts the pair the
// program kept and does not ask to sign in again, and so are the user's documents with what was
// recorded into them.
//   node local.mjs program.env [state folder]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDesktopAuthStandIn, type DesktopAuthStandIn } from './desktop-auth-standin';
import { keepDocumentsIn } from './local-documents-file';
import { storeSampleDocuments } from './local-samples';
import { createLocalUser } from './local-user';
import { startMediaServerStandIn } from './media-server-standin';
import { startRealtimeDbStandIn } from './realtime-db-standin';
import { startRestStandIn } from './rest-standin';
import { portOf, settings } from './serve-settings';
import { LOCAL_SPEECH } from './speech-detector';

const AFFILIATION = 'Local Affiliation (stand-in)';
const stateFolder = process.argv[3];
const user = createLocalUser({
  role: 'user',
  is_approved: true,
  email: 'local.user@localhost',
  name: 'Local User',
  picture: [],
  affiliation: AFFILIATION,
  can_broadcast: true,
}, { tokenFile: stateFolder ? join(stateFolder, 'tokens.json') : undefined });
const documents = ['Welcome to the local stand-ins', 'A sample meeting', 'A sample lecture'].map((doc_name, i) => ({
  doc_num: i + 1,
  doc_name,
  timestamp: new Date(Date.UTC(2026, 0, 5 + i, 9)).toISOString(),
}));

const env = settings(process.argv[2]);
const closers: Array<() => Promise<void>> = [];
const closeAll = () => Promise.all(closers.map((close) => close().catch(() => {})));

/** Starts one stand-in; a port already taken ends the whole start with a message that names it. */
async function start<T extends { close(): Promise<void> }>(name: string, url: string, run: (port: number) => Promise<T>): Promise<T> {
  const port = portOf(url);
  try {
    const started = await run(port);
    closers.push(() => started.close());
    return started;
  } catch (error) {
    const taken = (error as NodeJS.ErrnoException).code === 'EADDRINUSE';
    console.error(taken ? `port ${port} (the ${name} stand-in) is in use by another program` : `the ${name} stand-in did not start on port ${port}: ${String(error)}`);
    await closeAll();
    process.exit(1);
  }
}

const db = await start('realtime database', env.NEXT_PUBLIC_SUPABASE_URL, (port) => startRealtimeDbStandIn(port));
const rest = await start('REST', env.NEXT_PUBLIC_ORVEL_API_BASE_URL, (port) =>
  startRestStandIn(port, [user.answer], { onShareCreated: (share) => db.insert('shared_sessions', { share_code: share.shareCode, doc_num: share.docNum }) }),
);
rest.support.control('POST', JSON.stringify({ user: { email: user.profile.email, nickname: user.profile.name } }));
rest.account.set({ minLeft: 600, totalCredits: 600, documents, glossaries: { [AFFILIATION]: ['Vemora', 'interpretation', 'stand-in'] } });
storeSampleDocuments(rest.logs);
if (stateFolder) {
  const keep = keepDocumentsIn(join(stateFolder, 'documents.json'), rest);
  closers.push(async () => keep());
}
await start<DesktopAuthStandIn>('sign-in page', env.NEXT_PUBLIC_AUTH_WEB_BASE, (port) => startDesktopAuthStandIn(port, user.issue, process.env.VEMORA_STANDIN_SITE || undefined));
const media = await start('media server', env.NEXT_PUBLIC_WRTC_DEFAULT_URL, (port) =>
  startMediaServerStandIn({
    db, port, voice: { kind: 'echo', delayMs: 1500, microphoneOnly: true }, speechEvents: LOCAL_SPEECH,
    sessionEvents: rest.logs.record, firstContentIndex: rest.logs.nextContentIndex,
  }),
);
console.log('ready');
// A terminal's Ctrl-C reaches every process of scripts/start-local, these stand-ins too: they end
// only when it asks (SIGTERM), after the program, which releases its sessions on its way out.
process.on('SIGINT', () => {});
// Given VEMORA_STANDIN_MEDIA_LOG, the media server's request log is written there at this stop,
// once every request of the program's way out has arrived (a test reads what was released).
const mediaLog = process.env.VEMORA_STANDIN_MEDIA_LOG;
process.on('SIGTERM', () => {
  if (mediaLog) {
    try {
      writeFileSync(mediaLog, JSON.stringify(media.requests()));
    } catch (error) {
      console.error(`the media server's request log could not be written to ${mediaLog}: ${String(error)}`);
    }
  }
  void closeAll().then(() => process.exit(0));
});
