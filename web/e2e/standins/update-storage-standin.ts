// A stand-in for the update storage host, on 127.0.0.1: it serves the objects that a test puts
// there (the feed "latest.json" and the packages) by plain GET with their length, as the public
// object store does. Tests put objects with PUT /__control/object/<path>; headers of the PUT make
// later GETs of that object misbehave as hostile storage does:
// - "x-cut-after: N": send N bytes and then break the connection;
// - "x-stall-after: N": send N bytes of the announced length and then nothing, connection open;
// - "x-trickle-ms: N": send one byte every N ms;
// - "x-endless: 1": send an endless body of spaces, without a length;
// - "x-redirect-to: PATH": answer 302 to PATH (two such objects make a loop);
// - "x-framing: chunked" or "close": send the body without its length, in chunks or up to the
//   end of the connection (with the behaviours above too; an endless body is chunked unless so);
// - "x-announce: N": announce the length N and send nothing, connection open;
// - "x-status: N": answer the status N with the object (none for 204).
// GET /__control/log lists the paths asked for.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface UpdateStorageStandIn {
  url: string;
  put(path: string, bytes: Uint8Array, options?: ObjectBehaviour): void;
  log(): string[];
  close(): Promise<void>;
}

const CONTROL = '/__control/object';

export interface ObjectBehaviour {
  cutAfter?: number;
  stallAfter?: number;
  trickleMs?: number;
  endless?: boolean;
  redirectTo?: string;
  framing?: 'chunked' | 'close';
  announce?: number;
  status?: number;
}

function behaviourOf(req: IncomingMessage): ObjectBehaviour {
  const number = (name: string) => {
    const value = req.headers[name];
    return typeof value === 'string' ? Number(value) : undefined;
  };
  const redirect = req.headers['x-redirect-to'];
  const framing = req.headers['x-framing'];
  return {
    cutAfter: number('x-cut-after'),
    stallAfter: number('x-stall-after'),
    trickleMs: number('x-trickle-ms'),
    endless: req.headers['x-endless'] === '1',
    redirectTo: typeof redirect === 'string' ? redirect : undefined,
    framing: framing === 'chunked' || framing === 'close' ? framing : undefined,
    announce: number('x-announce'),
    status: number('x-status'),
  };
}

// Writes `next()` whenever the socket drains, until the client goes away.
function writeForever(res: ServerResponse, next: () => Buffer): void {
  let gone = false;
  res.on('close', () => (gone = true));
  const pump = () => {
    while (!gone && res.write(next()));
    if (!gone) res.once('drain', pump);
  };
  pump();
}

function readBytes(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export async function startUpdateStorageStandIn(port = 0): Promise<UpdateStorageStandIn> {
  const objects = new Map<string, { bytes: Buffer } & ObjectBehaviour>();
  const asked: string[] = [];
  const put: UpdateStorageStandIn['put'] = (path, bytes, options) => {
    objects.set(path, { bytes: Buffer.from(bytes), ...options });
  };

  const server = createServer((req: IncomingMessage, res: ServerResponse) => {
    const path = new URL(req.url ?? '/', 'http://storage').pathname;
    if (req.method === 'PUT' && path.startsWith(`${CONTROL}/`)) {
      void readBytes(req).then((body) => {
        put(path.slice(CONTROL.length), body, behaviourOf(req));
        res.writeHead(204).end();
      });
      return;
    }
    if (req.method === 'GET' && path === '/__control/log') {
      res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(asked));
      return;
    }
    if (req.method !== 'GET') {
      res.writeHead(405).end();
      return;
    }
    asked.push(path);
    const object = objects.get(path);
    if (!object) {
      res.writeHead(404, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ error: 'not_found', message: 'Object not found' }));
      return;
    }
    if (object.redirectTo !== undefined) {
      res.writeHead(302, { Location: object.redirectTo, 'Content-Length': '0' }).end();
      return;
    }
    const type = path.endsWith('.json') ? 'application/json' : 'application/octet-stream';
    // Without a length Node sends chunks; told not to, it ends the body by closing the connection.
    if (object.framing === 'close') res.useChunkedEncodingByDefault = false;
    const status = object.status ?? 200;
    if (object.endless) {
      res.writeHead(status, { 'Content-Type': type });
      // Large chunks: a test sends more than 512 MB of it, and the cost is per write.
      const spaces = Buffer.alloc(1024 * 1024, ' ');
      writeForever(res, () => spaces);
      return;
    }
    if (status === 204) {
      res.writeHead(204).end();
      return;
    }
    const length = object.announce ?? (object.framing ? undefined : object.bytes.length);
    res.writeHead(status, { 'Content-Type': type, ...(length === undefined ? {} : { 'Content-Length': String(length) }) });
    if (object.announce !== undefined) {
      res.flushHeaders();
      return;
    }
    if (object.trickleMs !== undefined) {
      let sent = 0;
      const timer = setInterval(() => {
        if (sent < object.bytes.length) res.write(object.bytes.subarray(sent, ++sent));
        else res.end();
      }, object.trickleMs);
      res.on('close', () => clearInterval(timer));
      return;
    }
    if (object.stallAfter !== undefined) {
      res.write(object.bytes.subarray(0, object.stallAfter));
      return;
    }
    if (object.cutAfter === undefined) {
      res.end(object.bytes);
      return;
    }
    res.write(object.bytes.subarray(0, object.cutAfter), () => res.destroy());
  });
  await new Promise<void>((resolve) => server.listen(port, '127.0.0.1', resolve));
  const { port: bound } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${bound}`,
    put,
    log: () => [...asked],
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
