// The website's pages in local runs: the static export of the web interface served as the
// product website serves it, so that a share link of the program opens the viewer in an ordinary
// browser. The export folder is the one packed into the program against the stand-ins.
import { readFile } from 'node:fs/promises';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join, normalize } from 'node:path';
import { contentTypeOf, resolveAsset } from '../static-server';

/** Answers a GET or HEAD from the export folder `root`; 404 for anything else. */
export async function serveSite(root: string, req: IncomingMessage, res: ServerResponse): Promise<void> {
  const folder = normalize(root).replace(/\/+$/, '');
  const asset = req.method === 'GET' || req.method === 'HEAD' ? await resolveAsset(folder, req.url ?? '/') : null;
  if (asset === null) {
    res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
    return;
  }
  const bytes = await readFile(join(folder, asset));
  res.writeHead(200, { 'Content-Type': contentTypeOf(asset, bytes), 'Content-Length': bytes.length, 'Cache-Control': 'no-store' });
  res.end(req.method === 'HEAD' ? undefined : bytes);
}

/** The website with its pages only (no sign-in page), on the loopback `port`. */
export async function startWebsiteStandIn(port: number, root: string): Promise<{ url: string; close(): Promise<void> }> {
  const server = createServer((req, res) => void serveSite(root, req, res).catch(() => res.writeHead(500).end()));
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
