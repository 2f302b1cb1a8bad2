// A stand-in for the update storage host, on 127.0.0.1: it serves the objects that a test puts
// there (the feed "latest.json" and the packages) by plain GET with their length, as the public
// object store does. Tests put objects with PUT /__control/object/<path>; the header
// "x-cut-after: N" makes later GETs of that object send N bytes and then break the connection.
// GET /__control/log lists the paths asked for.
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface UpdateStorageStandIn {
  url: string;
  put(path: string, bytes: Uint8Array, options?: { cutAfter?: number }): void;
  log(): string[];
  close(): Promise<void>;
}

const CONTROL = '/__control/object';

function readBytes(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    req.on('data', (c: Buffer) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

export async function startUpdateStorageStandIn(port = 0): Promise<UpdateStorageStandIn> {
  const objects = new Map<string, { bytes: Buffer; cutAfter?: number }>();
  const asked: string[] = [];
  const put: UpdateStorageStandIn['put'] = (path, bytes, options) => {
    objects.set(path, { bytes: Buffer.from(bytes), cutAfter: options?.cutAfter });
  };

  const server = createServer((req: IncomingMessage, res: ServerResponse) => {
    const path = new URL(req.url ?? '/', 'http://storage').pathname;
    if (req.method === 'PUT' && path.startsWith(`${CONTROL}/`)) {
      void readBytes(req).then((body) => {
        const cut = req.headers['x-cut-after'];
        put(path.slice(CONTROL.length), body, { cutAfter: cut === undefined ? undefined : Number(cut) });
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
    const type = path.endsWith('.json') ? 'application/json' : 'application/octet-stream';
    res.writeHead(200, { 'Content-Type': type, 'Content-Length': String(object.bytes.length) });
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
