// A TLS front for a loopback stand-in, for pages built with an https REST base: Chromium maps the
// base's host to this port (--host-resolver-rules) and the front passes the bytes through to the
// stand-in as they come. Unlike a routed request, whose answer Playwright hands over whole, a
// streamed answer reaches the page piece by piece. The certificate is a fresh self-signed one,
// which the test's browser context accepts (ignoreHTTPSErrors).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { connect, type AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createServer } from 'node:tls';

export interface TlsFront {
  port: number;
  /** The Chromium switch that sends `host`'s https requests here. */
  resolverRule: string;
  close(): Promise<void>;
}

function selfSignedPair(host: string): { key: Buffer; cert: Buffer } {
  const dir = mkdtempSync(join(tmpdir(), 'vemora-tls-'));
  try {
    execFileSync('openssl', [
      'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1',
      '-subj', `/CN=${host}`, '-addext', `subjectAltName=DNS:${host}`,
      '-keyout', join(dir, 'key.pem'), '-out', join(dir, 'cert.pem'),
    ], { stdio: 'pipe' });
    return { key: readFileSync(join(dir, 'key.pem')), cert: readFileSync(join(dir, 'cert.pem')) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export async function startTlsFront(host: string, targetPort: number): Promise<TlsFront> {
  const sockets = new Set<import('node:net').Socket>();
  const server = createServer(selfSignedPair(host), (incoming) => {
    const outgoing = connect(targetPort, '127.0.0.1');
    for (const socket of [incoming, outgoing]) {
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
      // Either side ending or failing ends both: a cut connection reaches the page as one.
      socket.on('error', () => {
        incoming.destroy();
        outgoing.destroy();
      });
    }
    outgoing.on('close', () => incoming.destroy());
    incoming.on('close', () => outgoing.destroy());
    incoming.pipe(outgoing);
    outgoing.pipe(incoming);
  });
  await new Promise<void>((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const port = (server.address() as AddressInfo).port;
  return {
    port,
    resolverRule: `--host-resolver-rules=MAP ${host}:443 127.0.0.1:${port}`,
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}
