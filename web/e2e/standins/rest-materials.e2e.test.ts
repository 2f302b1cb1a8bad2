// The REST stand-in's materials over HTTP: what storage keeps and refuses, the conversion's
// checks, the stages on its clock, a scripted failure, the glossary save and the delete.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startRestStandIn, type RestStandIn } from './index';

let rest: RestStandIn;
beforeAll(async () => {
  rest = await startRestStandIn();
});
afterAll(() => rest?.close());
beforeEach(() => rest.reset());

const post = async (path: string, body: unknown) => {
  const r = await fetch(`${rest.url}${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  return { status: r.status, body: r.status === 204 ? null : await r.json().catch(() => null) };
};
const list = async () => ((await (await fetch(`${rest.url}/api/materials`)).json()) as { data: Array<Record<string, unknown>> }).data;
const put = (url: string, bytes: Uint8Array | string, headers: Record<string, string> = { 'Content-Type': 'application/octet-stream' }) =>
  fetch(url, { method: 'PUT', headers, body: bytes as BodyInit }).then((r) => r.status);

async function uploadTarget(filename: string) {
  const answer = await post('/api/materials/upload-url', { filename });
  expect(answer.status).toBe(200);
  return answer.body as { upload_url: string; storage_path: string; material_id: number };
}

describe('REST stand-in materials', () => {
  it('keeps the exact bytes and name, and a conversion walks the record to "ready" with the text lines as terms', async () => {
    // Long enough that a poll on a busy machine still meets every stage.
    rest.materials.setStageMs(1000);
    const target = await uploadTarget('deck.pdf');
    expect(target.upload_url).toBe(`${rest.url}/__storage/materials/${target.material_id}`);
    expect((await list())[0]).toMatchObject({ id: target.material_id, filename: 'deck.pdf', status: 'uploading', glossary: null });

    const bytes = Buffer.concat([Buffer.from('Kubernetes\r\n  mRNA vaccine  \n\nKubernetes\n'), Buffer.from([0xff, 0xfe, 0x0a])]);
    expect(await put(target.upload_url, bytes)).toBe(200);
    expect(rest.materials.upload(target.material_id)?.bytes.equals(bytes)).toBe(true);
    expect(rest.materials.upload(target.material_id)?.filename).toBe('deck.pdf');

    const convert = { storage_path: target.storage_path, filename: 'deck.pdf', material_id: target.material_id, file_size: bytes.length };
    expect((await post('/api/materials/convert', convert)).status).toBe(200);
    const seen = new Set<string>();
    await expect
      .poll(async () => {
        const record = (await list())[0];
        seen.add(String(record.status));
        return record;
      })
      .toMatchObject({ status: 'ready', glossary: ['Kubernetes', 'mRNA vaccine'], error_message: null });
    expect([...seen].filter((s) => s !== 'ready')).toEqual(expect.arrayContaining(['converting']));
  });

  it.each([
    ['an empty file', '', undefined],
    ['a bearer token', 'x', { 'Content-Type': 'application/octet-stream', Authorization: 'Bearer a1' }],
    ['another content type', 'x', { 'Content-Type': 'text/plain' }],
  ])('storage refuses %s', async (_, bytes, headers) => {
    const target = await uploadTarget('a.png');
    expect(await put(target.upload_url, bytes, headers)).toBe(400);
    expect(rest.materials.upload(target.material_id)).toBeUndefined();
  });

  it.each([
    ['a size other than the stored one', (c: Record<string, unknown>) => ({ ...c, file_size: 4 })],
    ['another storage path', (c: Record<string, unknown>) => ({ ...c, storage_path: 'materials/1/other.pdf' })],
    ['an unknown material', (c: Record<string, unknown>) => ({ ...c, material_id: 99 })],
  ])('the conversion refuses %s', async (_, change) => {
    const target = await uploadTarget('a.pdf');
    await put(target.upload_url, 'abc');
    const answer = await post('/api/materials/convert', change({ storage_path: target.storage_path, filename: 'a.pdf', material_id: target.material_id, file_size: 3 }));
    expect(answer.status).toBeGreaterThanOrEqual(400);
    expect((await list())[0].status).toBe('uploading');
  });

  it('ends a scripted conversion in "error" with its message', async () => {
    expect((await post('/__control/materials', { stageMs: 50, failNext: 'Unreadable scan' })).status).toBe(204);
    const target = await uploadTarget('scan.jpg');
    await put(target.upload_url, 'zz');
    await post('/api/materials/convert', { storage_path: target.storage_path, filename: 'scan.jpg', material_id: target.material_id, file_size: 2 });
    await expect.poll(async () => (await list())[0]).toMatchObject({ status: 'error', error_message: 'Unreadable scan' });
  });

  it('saves a glossary, deletes a material and refuses what it does not know', async () => {
    rest.account.set({ materials: [{ id: 1, filename: 'a.pdf', status: 'ready', error_message: null, glossary: ['cell'] }] });
    const patch = (id: string, body: unknown) =>
      fetch(`${rest.url}/api/materials/${id}/glossary`, { method: 'PATCH', body: JSON.stringify(body) }).then((r) => r.status);
    expect(await patch('1', { glossary: ['cell', 'gene'] })).toBe(200);
    expect((await list())[0].glossary).toEqual(['cell', 'gene']);
    expect(await patch('1', { glossary: ['ok', 3] })).toBe(400);
    expect(await patch('2', { glossary: [] })).toBe(404);
    const remove = (id: string) => fetch(`${rest.url}/api/materials/${id}`, { method: 'DELETE' }).then((r) => r.status);
    expect(await remove('2')).toBe(404);
    expect(await remove('1')).toBe(200);
    expect(await list()).toEqual([]);
  });
});
