// The update storage stand-in as the host's downloader meets it: objects put through the
// control path come back whole with their length; a cut object announces its whole length,
// sends the first bytes and breaks off.
import { request } from 'node:http';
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
});
