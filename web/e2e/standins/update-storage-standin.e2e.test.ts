// The update storage stand-in as the host's downloader meets it: objects put through the
// control path come back whole with their length; a cut object announces its whole length,
// sends the first bytes and breaks off; a stalled, trickled, endless or redirecting object
// behaves so, and so does one framed without its length, announced falsely or under another
// status.
import { request, type IncomingMessage } from 'node:http';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startUpdateStorageStandIn, type UpdateStorageStandIn } from './update-storage-standin';

let storage: UpdateStorageStandIn;
beforeAll(async () => {
  storage = await startUpdateStorageStandIn();
});
afterAll(() => storage.close());

const FEED = '/storage/v1/object/public/updates/vemora/linux-x86_64/latest.json';

/** A raw GET: status, the announced length, the bytes that arrived and whether the body completed. */
function get(path: string): Promise<{ status: number; length: string | undefined; bytes: Buffer; complete: boolean }> {
  return new Promise((resolve, reject) => {
    request(`${storage.url}${path}`, (res) => {
      const chunks: Buffer[] = [];
      res.on('data', (c: Buffer) => chunks.push(c));
      const done = (complete: boolean) =>
        resolve({ status: res.statusCode ?? 0, length: res.headers['content-length'], bytes: Buffer.concat(chunks), complete });
      res.on('end', () => done(res.complete));
      res.on('error', () => done(false));
      res.on('aborted', () => done(false));
    }).on('error', reject).end();
  });
}

describe('the update storage stand-in', () => {
  it('serves what a test put there, with its length', async () => {
    const put = await fetch(`${storage.url}/__control/object${FEED}`, { method: 'PUT', body: '{"version":"0.8.0"}' });
    expect(put.status).toBe(204);
    const feed = await get(FEED);
    expect(feed).toMatchObject({ status: 200, length: '19', complete: true });
    expect(feed.bytes.toString()).toBe('{"version":"0.8.0"}');
    expect((await get('/storage/v1/object/public/updates/other.json')).status).toBe(404);
    expect(storage.log()).toEqual([FEED, '/storage/v1/object/public/updates/other.json']);
    expect(await (await fetch(`${storage.url}/__control/log`)).json()).toEqual(storage.log());
  });

  it('a cut object breaks off after its first bytes', async () => {
    const bytes = new Uint8Array(200000).map((_, i) => i % 251);
    const put = await fetch(`${storage.url}/__control/object/p.tar.gz`, {
      method: 'PUT', body: bytes, headers: { 'x-cut-after': '1000' },
    });
    expect(put.status).toBe(204);
    const cut = await get('/p.tar.gz');
    expect(cut.length).toBe('200000');
    expect(cut.complete).toBe(false);
    expect(cut.bytes.length).toBe(1000);
  });

  /** Reads a GET until `enough` says so, then hangs up: the headers and the chunks that came. */
  function readUntil(path: string, enough: (chunks: Buffer[]) => boolean): Promise<{ res: IncomingMessage; chunks: Buffer[] }> {
    return new Promise((resolve, reject) => {
      const req = request(`${storage.url}${path}`, (res) => {
        const chunks: Buffer[] = [];
        res.on('data', (c: Buffer) => {
          chunks.push(c);
          if (enough(chunks)) {
            resolve({ res, chunks });
            req.destroy();
          }
        });
        res.on('end', () => reject(new Error(`${path} ended after ${Buffer.concat(chunks).length} bytes`)));
      });
      req.on('error', () => {});
      req.end();
    });
  }
  const total = (chunks: Buffer[]) => Buffer.concat(chunks).length;
  const putWith = (path: string, body: string, headers: Record<string, string>) =>
    fetch(`${storage.url}/__control/object${path}`, { method: 'PUT', body, headers });

  it('misbehaves as each object was put', async () => {
    await putWith('/stalled.tar.gz', 'x'.repeat(5000), { 'x-stall-after': '100' });
    await putWith('/trickled.json', '{"version":"0.8.0"}', { 'x-trickle-ms': '20' });
    await putWith('/endless.json', '', { 'x-endless': '1' });
    await putWith('/a', '', { 'x-redirect-to': '/b' });

    // The whole length announced, its first bytes sent, and the connection left open.
    const stalled = await readUntil('/stalled.tar.gz', (c) => total(c) >= 100);
    expect(stalled.res.headers['content-length']).toBe('5000');
    expect(total(stalled.chunks)).toBe(100);
    expect(stalled.res.complete).toBe(false);

    const trickled = await readUntil('/trickled.json', (c) => c.length >= 3);
    expect(trickled.res.headers['content-length']).toBe('19');
    expect(trickled.chunks.map(String)).toEqual(['{', '"', 'v']);

    const endless = await readUntil('/endless.json', (c) => total(c) > 4 << 20);
    expect(endless.res.headers['content-length']).toBeUndefined();
    expect(Buffer.concat(endless.chunks).toString().trim()).toBe('');

    const redirect = await get('/a');
    expect(redirect.status).toBe(302);
    expect((await fetch(`${storage.url}/a`, { redirect: 'manual' })).headers.get('location')).toBe('/b');
  });

  it('frames, announces and answers as each object was put', async () => {
    await putWith('/chunked.tar.gz', 'c'.repeat(3000), { 'x-framing': 'chunked' });
    await putWith('/closed.tar.gz', 'd'.repeat(3000), { 'x-framing': 'close' });
    await putWith('/chunked-cut.tar.gz', 'e'.repeat(3000), { 'x-framing': 'chunked', 'x-cut-after': '1000' });
    await putWith('/endless-closed.tar.gz', '', { 'x-endless': '1', 'x-framing': 'close' });
    await putWith('/announced.tar.gz', 'f'.repeat(100), { 'x-announce': String(600 << 20) });
    await putWith('/empty.tar.gz', 'g'.repeat(100), { 'x-status': '204' });

    const chunked = await new Promise<IncomingMessage>((resolve) => request(`${storage.url}/chunked.tar.gz`, resolve).end());
    expect(chunked.headers['transfer-encoding']).toBe('chunked');
    chunked.resume();
    const whole = await get('/chunked.tar.gz');
    expect(whole).toMatchObject({ status: 200, length: undefined, complete: true });
    expect(whole.bytes.toString()).toBe('c'.repeat(3000));

    const closed = await new Promise<IncomingMessage>((resolve) => request(`${storage.url}/closed.tar.gz`, resolve).end());
    expect(closed.headers['transfer-encoding']).toBeUndefined();
    expect(closed.headers['content-length']).toBeUndefined();
    expect(closed.headers.connection).toBe('close');
    closed.resume();
    expect((await get('/closed.tar.gz')).bytes.toString()).toBe('d'.repeat(3000));

    const cut = await get('/chunked-cut.tar.gz');
    expect(cut).toMatchObject({ length: undefined, complete: false });
    expect(cut.bytes.length).toBe(1000);

    const endless = await readUntil('/endless-closed.tar.gz', (c) => total(c) > 4 << 20);
    expect(endless.res.headers['transfer-encoding']).toBeUndefined();
    expect(endless.res.headers['content-length']).toBeUndefined();

    const announced = await new Promise<IncomingMessage>((resolve) => request(`${storage.url}/announced.tar.gz`, resolve).end());
    expect(announced.headers['content-length']).toBe(String(600 << 20));
    let bytes = 0;
    announced.on('data', (c: Buffer) => (bytes += c.length));
    await new Promise((r) => setTimeout(r, 300));
    expect(bytes).toBe(0);
    expect(announced.complete).toBe(false);
    announced.destroy();

    expect(await get('/empty.tar.gz')).toMatchObject({ status: 204, complete: true });
    expect((await get('/empty.tar.gz')).bytes.length).toBe(0);
  });
});
