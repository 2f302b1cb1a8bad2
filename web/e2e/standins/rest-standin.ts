// A stand-in for the main REST service: an HTTP server on 127.0.0.1 that answers CORS
// preflights, answers each path from a script (status, JSON body or a raw text such as a proxy's
// HTML page, headers, delay; in order, the last one repeating) and logs every request. Tests
// script it in-process or through its control endpoint under "/__control/":
//   POST /__control/script  {path, method?, replies: [{status?, body?, raw?, headers?, delayMs?}]}
//   GET  /__control/requests → the log;  POST /__control/reset → empty script and log, a fresh account
// The paths of one account's credits, documents, titles and glossaries answer from its state
// (rest-account.ts) when no script matches:
//   POST /__control/account  {minLeft?, totalCredits?, documents?, generatedTitle?, materials?, glossaries?}
//   GET  /__control/account → its state
//   POST /__control/log {docNum, log}: a document's stored log;  GET /__control/log?docNum=N → it (null without one)
// Further answerers (such as the local user's sign-in) are asked before the account. The share
// paths answer from the documents' shares (rest-share.ts); summaries, their templates and the
// streamed summarise answer: rest-summary.ts; the documents' stored logs, translation rows and
// the translate path: document-logs.ts; the materials' uploads, processing, glossaries and
// deletes: rest-materials.ts.
import { createServer, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { createDocumentLogs, type DocumentLog, type DocumentLogs } from './document-logs';
import { corsHeaders, readBodyBytes } from './http-helpers';
import { createStandInAccount, type AccountAnswer, type StandInAccount } from './rest-account';
import { createDocumentHistory } from './rest-document-history';
import type { RestAnswerer } from './rest-answerer';
import { createStandInShares, type StandInShare, type StandInShares } from './rest-share';
import { createSummaryStandIn, type SummaryStandIn } from './rest-summary';
import { createAdminDirectory, type AdminDirectory } from './rest-admin';
import { createPasswordStandIn } from './rest-password';
import { createStandInMaterials, type StandInMaterials } from './rest-materials';
import { createStandInSupport, type StandInSupport } from './rest-support';

export type { RestAnswerer };

export interface RestReply {
  status?: number;
  body?: unknown;
  /** Sent as it is in place of `body`, as "text/html" unless `headers` name another type. */
  raw?: string;
  headers?: Record<string, string>;
  delayMs?: number;
}

export interface LoggedRequest {
  method: string;
  /** The request target exactly as it arrived, percent-encoding kept. */
  url: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  preflight: boolean;
}

export interface RestStandIn {
  url: string;
  /** Script the replies for a path ("/api/x" matches any query; "/api/x?y=1" only that one). */
  script(path: string, replies: RestReply[], method?: string): void;
  requests(): LoggedRequest[];
  /** The logged calls (no preflights) whose target, without its query, is `path`. */
  callsTo(path: string): LoggedRequest[];
  /** The account that answers unscripted credit, document, title and glossary paths. */
  account: StandInAccount;
  shares: StandInShares;
  summaries: SummaryStandIn;
  /** The organisation that answers "/api/admin/..." and "/api/auth" for its accounts' tokens. */
  admin: AdminDirectory;
  /** The documents' stored logs and translation rows, and the translate path. */
  logs: DocumentLogs;
  materials: StandInMaterials;
  support: StandInSupport;
  reset(): void;
  close(): Promise<void>;
}

const CONTROL = '/__control/';

function sendJson(res: ServerResponse, status: number, body: unknown, headers: Record<string, string> = {}): void {
  const text = body === undefined ? '' : JSON.stringify(body);
  res.writeHead(status, { ...(text ? { 'Content-Type': 'application/json' } : {}), ...headers });
  res.end(text);
}

/** Listens on `port` of 127.0.0.1; 0 (the default) lets the system pick a free one. */
export async function startRestStandIn(port = 0, answerers: RestAnswerer[] = [], options: { onShareCreated?: (share: StandInShare) => void } = {}): Promise<RestStandIn> {
  const scripts = new Map<string, { replies: RestReply[]; used: number }>();
  const log: LoggedRequest[] = [];
  const account = createStandInAccount();
  answerers = [...answerers, createPasswordStandIn().answer];
  const shares = createStandInShares({
    docName: (docNum) => account.get().documents.find((d) => String(d.doc_num) === String(docNum))?.doc_name,
    onCreated: options.onShareCreated,
  });
  const summaries = createSummaryStandIn();
  const admin = createAdminDirectory();
  const logs = createDocumentLogs();
  let base = '';
  const materials = createStandInMaterials(account, () => base);
  const support = createStandInSupport();
  const history = createDocumentHistory(account, logs);
  const keyOf = (method: string | undefined, path: string) => `${method ?? '*'} ${path}`;

  const script = (path: string, replies: RestReply[], method?: string) => {
    if (replies.length === 0) throw new Error('a script needs at least one reply');
    scripts.set(keyOf(method?.toUpperCase(), path), { replies, used: 0 });
  };

  function nextReply(method: string, url: string): RestReply | undefined {
    const pathname = url.split('?', 1)[0];
    for (const key of [keyOf(method, url), keyOf(undefined, url), keyOf(method, pathname), keyOf(undefined, pathname)]) {
      const entry = scripts.get(key);
      if (entry) return entry.replies[Math.min(entry.used++, entry.replies.length - 1)];
    }
    return undefined;
  }

  const server = createServer(async (req, res) => {
    const url = req.url ?? '/';
    const method = (req.method ?? 'GET').toUpperCase();
    if (await support.serveStorage(req, res)) return;
    const bytes = await readBodyBytes(req);
    const body = bytes.toString('utf8');

    if (url.startsWith(CONTROL)) {
      const what = url.slice(CONTROL.length);
      try {
        if (what === 'script' && method === 'POST') {
          const { path, method: m, replies } = JSON.parse(body) as { path: string; method?: string; replies: RestReply[] };
          script(path, replies, m);
          return sendJson(res, 204, undefined);
        }
        if (what === 'requests' && method === 'GET') return sendJson(res, 200, log);
        if (what === 'reset' && method === 'POST') {
          scripts.clear();
          log.length = 0;
          account.reset();
          shares.reset();
          summaries.reset();
          admin.reset();
          logs.reset();
          materials.reset();
          support.reset();
          return sendJson(res, 204, undefined);
        }
        if (what === 'summaries') return sendJson(res, ...summaries.control(method, body));
        if (what === 'materials') return sendJson(res, ...materials.control(method, body));
        if (what === 'support') return sendJson(res, ...support.control(method, body));
        if (what === 'account' && method === 'POST') {
          account.set(JSON.parse(body));
          return sendJson(res, 204, undefined);
        }
        if (what === 'account' && method === 'GET') return sendJson(res, 200, account.get());
        if (what === 'log' && method === 'POST') {
          const { docNum, log: stored } = JSON.parse(body) as { docNum: string; log: DocumentLog };
          logs.setLog(String(docNum), stored);
          return sendJson(res, 204, undefined);
        }
        if (what.startsWith('log?') && method === 'GET') {
          return sendJson(res, 200, logs.log(new URLSearchParams(what.slice('log?'.length)).get('docNum') ?? '') ?? null);
        }
        const adminControl = admin.control(what, method, body);
        if (adminControl) return sendJson(res, adminControl.status, adminControl.body);
      } catch (error) {
        return sendJson(res, 400, { message: String(error) });
      }
      return sendJson(res, 404, { message: `no control operation ${what}` });
    }

    const preflight = method === 'OPTIONS' && req.headers['access-control-request-method'] !== undefined;
    log.push({ method, url, path: url.split('?', 1)[0], headers: { ...req.headers }, body, preflight });
    if (preflight) {
      res.writeHead(204, corsHeaders(req));
      return res.end();
    }
    const reply = nextReply(method, url);
    if (reply?.delayMs) await new Promise((r) => setTimeout(r, reply.delayMs));
    if (!reply) {
      let own: AccountAnswer | undefined;
      for (const answer of [...answerers, logs.answer, materials.answer]) own ??= answer({ method, url, headers: req.headers, body, bytes });
      own ??= shares.answer(method, url, req.headers, body);
      own ??= admin.answer({ method, url, authorization: req.headers.authorization, body });
      own ??= support.answer(method, url, req.headers, body);
      if (!own && (await summaries.serve(method, url, body, req, res))) return;
      own ??= history.answer(method, url, body);
      own ??= account.answer(method, url, body);
      if (own) return sendJson(res, own.status, own.body, corsHeaders(req));
      return sendJson(res, 404, { message: `not scripted: ${method} ${url}` }, corsHeaders(req));
    }
    if (reply.raw !== undefined) {
      res.writeHead(reply.status ?? 200, { 'Content-Type': 'text/html', ...corsHeaders(req), ...reply.headers });
      return res.end(reply.raw);
    }
    sendJson(res, reply.status ?? 200, reply.body, { ...corsHeaders(req), ...reply.headers });
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const bound = (server.address() as AddressInfo).port;
  base = `http://127.0.0.1:${bound}`;

  return {
    url: `http://127.0.0.1:${bound}`,
    script,
    requests: () => log.slice(),
    callsTo: (path) => log.filter((r) => !r.preflight && r.path === path),
    account,
    shares,
    summaries,
    admin,
    logs,
    materials,
    support,
    reset() {
      scripts.clear();
      log.length = 0;
      account.reset();
      shares.reset();
      summaries.reset();
      admin.reset();
      logs.reset();
      materials.reset();
      support.reset();
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
