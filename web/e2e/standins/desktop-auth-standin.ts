// A stand-in for the website's "/desktop-auth" page: it signs the local user in at once and
// sends the browser to the program's loopback callback with the nonce and a fresh token pair.
// The query is outside input: the port must be a number 1..65535 and the nonce 16 hex digits,
// and the only place it ever sends the browser is http://127.0.0.1:{port}/, never an open redirect.
// Given the web interface's export, it serves the website's other pages from it (website-site.ts).
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { TokenPair } from './local-user';
import { serveSite } from './website-site';

export interface DesktopAuthStandIn {
  url: string;
  close(): Promise<void>;
}

/** Where the browser goes for a "/desktop-auth" query, or null when the query is not the program's. */
export function callbackUrl(query: URLSearchParams, tokens: () => TokenPair): string | null {
  const port = query.get('port') ?? '';
  const nonce = query.get('nonce') ?? '';
  if (!/^[0-9]{1,5}$/.test(port) || Number(port) < 1 || Number(port) > 65535) return null;
  if (!/^[0-9a-f]{16}$/i.test(nonce)) return null;
  const pair = tokens();
  const target = new URL(`http://127.0.0.1:${Number(port)}/callback`);
  target.search = new URLSearchParams({ nonce, access: pair.access, refresh: pair.refresh }).toString();
  return target.href;
}

/** The user guide's place in a local run: the guide itself is on the product's website. */
export const LOCAL_GUIDE_PAGE = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Vemora user guide</title></head>
<body style="font-family: sans-serif; max-width: 40em; margin: 3em auto; line-height: 1.5">
<h1>Vemora user guide</h1>
<p>The user guide is on the product's website. This program runs in local mode, which reaches no
site off this machine, so the guide is not shown here.</p>
</body></html>
`;

export async function startDesktopAuthStandIn(port: number, tokens: () => TokenPair, site?: string): Promise<DesktopAuthStandIn> {
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    if (req.method === 'GET' && url.pathname === '/guide') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' }).end(LOCAL_GUIDE_PAGE);
      return;
    }
    if (site && url.pathname !== '/desktop-auth') return void serveSite(site, req, res).catch(() => res.writeHead(500).end());
    if (req.method !== 'GET' || url.pathname !== '/desktop-auth') {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
      return;
    }
    const target = callbackUrl(url.searchParams, tokens);
    if (!target) {
      res.writeHead(400, { 'Content-Type': 'text/plain; charset=utf-8' }).end('this page needs the port and nonce of a sign-in the program began\n');
      return;
    }
    res.writeHead(302, { Location: target, 'Cache-Control': 'no-store' }).end();
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
