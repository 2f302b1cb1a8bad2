// The REST stand-in's document history over HTTP: the list newest first, renaming through the
// title save, and deleting a document of the account with what it stored.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startRestStandIn, type RestStandIn } from './rest-standin';

let rest: RestStandIn;
beforeAll(async () => {
  rest = await startRestStandIn();
});
afterAll(() => rest?.close());
beforeEach(() => {
  rest.reset();
  rest.account.set({
    documents: [
      { doc_num: 1, doc_name: 'Oldest', timestamp: '2026-01-05T09:00:00.000Z' },
      { doc_num: 3, doc_name: 'Newest', timestamp: '2026-01-07T09:00:00.000Z' },
      { doc_num: 2, doc_name: 'Middle', timestamp: '2026-01-06T09:00:00.000Z' },
    ],
  });
  rest.logs.setLog('2', { transcription: [{ role: 'user', text: 'hi', timestamp: '00 : 01' }], interpretation: [{ role: 'user', text: 'hi', timestamp: '00 : 01' }], elapsedTime: 1 });
});

const call = async (method: string, path: string, body?: unknown) => {
  const response = await fetch(rest.url + path, { method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body) });
  return { status: response.status, body: await response.json() };
};
const names = async () => ((await call('GET', '/api/log/doc')).body.data as Array<{ doc_name: string }>).map((d) => d.doc_name);

describe('the document history of the REST stand-in', () => {
  it('lists newest first and shows a rename', async () => {
    expect(await names()).toEqual(['Newest', 'Middle', 'Oldest']);
    expect((await call('POST', '/api/log/doc/log', { docNum: 2, transcriptionTitle: 'Renamed' })).status).toBe(200);
    expect(await names()).toEqual(['Newest', 'Renamed', 'Oldest']);
  });

  it('deletes a document and its stored log', async () => {
    expect(await call('DELETE', '/api/log/doc', { docNum: 2 })).toEqual({ status: 200, body: { status: 'success' } });
    expect(await names()).toEqual(['Newest', 'Oldest']);
    expect((await call('GET', '/api/log/doc/log?docNum=2')).body).toEqual({ status: 'success', data: [] });
  });

  it.each([
    ['a number the account does not hold', { docNum: 9 }, 404],
    ['no number', {}, 400],
    ['a fraction', { docNum: 2.5 }, 400],
    ['no JSON', 'docNum=2', 400],
  ])('refuses %s and keeps the list', async (_name, body, status) => {
    expect((await call('DELETE', '/api/log/doc', body)).status).toBe(status);
    expect(await names()).toEqual(['Newest', 'Middle', 'Oldest']);
  });
});
