// Serves a static export the way the desktop host's asset table does: the four-step lookup
// (path, path.html, path/index.html, index.html) and content types from leading bytes first,
// then from the extension. As a website (`website`), a path with no file of its own gets the
// export's 404.html with status 404 instead of index.html. Only for tests; it listens on 127.0.0.1.
import { readFile, stat } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, sep } from 'node:path';

const TYPES_BY_EXTENSION: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain',
  '.ico': 'image/vnd.microsoft.icon',
};

function startsWith(bytes: Buffer, prefix: number[]): boolean {
  return bytes.length >= prefix.length && prefix.every((b, i) => bytes[i] === b);
}

function sniffedType(bytes: Buffer): string | null {
  if (startsWith(bytes, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  if (startsWith(bytes, [0x77, 0x4f, 0x46, 0x32])) return 'application/font-woff';
  if (startsWith(bytes, [0x00, 0x01, 0x00, 0x00]) || startsWith(bytes, [0x74, 0x72, 0x75, 0x65])) {
    return 'application/font-sfnt';
  }
  if (startsWith(bytes, [0x49, 0x44, 0x33]) || (bytes.length >= 2 && bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0)) {
    return 'audio/mpeg';
  }
  return null;
}

export function contentTypeOf(path: string, bytes: Buffer): string {
  return sniffedType(bytes) ?? TYPES_BY_EXTENSION[extname(path).toLowerCase()] ?? 'application/octet-stream';
}

/** The export-relative path served for a request path, or null when not even index.html exists. */
export async function resolveAsset(root: string, requestPath: string, lastResort: string | null = 'index.html'): Promise<string | null> {
  let path: string;
  try {
    path = decodeURIComponent(requestPath.split(/[?#]/, 1)[0]).replace(/^\/+/, '');
  } catch {
    path = '';
  }
  if (path === '') path = 'index.html';
  for (const candidate of [path, `${path}.html`, `${path}/index.html`, ...(lastResort ? [lastResort] : [])]) {
    const full = normalize(join(root, candidate));
    if (full !== root && !full.startsWith(root + sep)) continue; // outside the export
    try {
      if ((await stat(full)).isFile()) return full.slice(root.length + 1);
    } catch {
      // try the next form
    }
  }
  return null;
}

export interface RunningServer {
  url: string;
  close(): Promise<void>;
}

export async function startStaticServer(exportDir: string, options: { website?: boolean } = {}): Promise<RunningServer> {
  const root = normalize(exportDir).replace(/\/+$/, '');
  const server: Server = createServer(async (req, res) => {
    let asset = await resolveAsset(root, req.url ?? '/', options.website ? null : 'index.html');
    let status = 200;
    if (asset === null && options.website) [asset, status] = ['404.html', 404];
    if (asset === null) {
      res.writeHead(404).end();
      return;
    }
    const bytes = await readFile(join(root, asset));
    res.writeHead(status, { 'Content-Type': contentTypeOf(asset, bytes), 'Content-Length': bytes.length });
    res.end(req.method === 'HEAD' ? undefined : bytes);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}
