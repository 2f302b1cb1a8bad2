import { describe, expect, it } from 'vitest';
import type { Material } from '@/lib/api';
import type { MaterialsApi } from './materials-api';
import { exceededSizeMb, POLL_ROUNDS, UploadCancelled, UploadFailure, uploadMaterial, type UploadStage } from './upload-flow';

const json = (status: number, body?: unknown) => new Response(body === undefined ? null : JSON.stringify(body), { status });
const record = (status: string, extra: Partial<Material> = {}): Material => ({ id: 7, filename: 'deck.pdf', status: status as Material['status'], error_message: null, glossary: null, ...extra });

type ListStep = Material[] | null | Error;

/** A service whose list answers the steps in order, the last repeating. */
function fakeService(list: ListStep[], over: Partial<MaterialsApi> = {}) {
  const calls: string[] = [];
  let round = 0;
  const api: MaterialsApi = {
    uploadUrl: async (filename) => (calls.push(`url ${filename}`), json(200, { upload_url: 'http://storage/put/1', storage_path: 'u/1/deck.pdf', material_id: 7 })),
    putFile: async (url, file) => (calls.push(`put ${url} ${file.size}`), json(200)),
    convert: async (request) => (calls.push(`convert ${JSON.stringify(request)}`), json(200)),
    list: async () => {
      calls.push('list');
      const step = list[Math.min(round++, list.length - 1)];
      if (step instanceof Error) throw step;
      return step;
    },
    remove: async () => json(200),
    saveGlossary: async () => json(200),
    ...over,
  };
  return { api, calls };
}

async function run(list: ListStep[], over: Partial<MaterialsApi> = {}, signal = new AbortController().signal) {
  const service = fakeService(list, over);
  const stages: UploadStage[] = [];
  const waits: number[] = [];
  const file = new File(['Kubernetes\nmRNA'], 'deck.pdf');
  const outcome: { material?: Material; error?: unknown } = await uploadMaterial(file, {
    api: service.api,
    signal,
    onStage: (s) => stages.push(s),
    wait: async (ms) => void waits.push(ms),
  }).then(
    (material) => ({ material }),
    (error: unknown) => ({ error }),
  );
  return { ...outcome, stages, waits, calls: service.calls };
}

describe('uploadMaterial', () => {
  it('puts the bytes, starts the conversion with the size, and polls until the record is ready', async () => {
    const ready = record('ready', { glossary: ['Kubernetes'] });
    const got = await run([null, [record('converting')], [], [record('extracting')], [ready]]);
    expect(got.material).toEqual(ready);
    expect(got.stages).toEqual(['uploading', 'converting', 'extracting']);
    expect(got.calls.slice(0, 3)).toEqual([
      'url deck.pdf',
      'put http://storage/put/1 15',
      'convert {"storage_path":"u/1/deck.pdf","filename":"deck.pdf","material_id":7,"file_size":15}',
    ]);
    // A failed answer and a list without the new id are rounds like the others.
    expect(got.calls.filter((c) => c === 'list')).toHaveLength(5);
    expect(got.waits).toEqual([5000, 5000, 5000, 5000, 5000]);
  });

  it.each([
    ['an error record with its reason', [[record('error', { error_message: 'Unreadable scan' })]], 'conversion', 'Unreadable scan'],
    ['an error record without a reason', [[record('error')]], 'conversion', ''],
    ['a network failure in a round', [[record('extracting')], new Error('Failed to fetch')], 'conversion', 'Failed to fetch'],
  ] as Array<[string, ListStep[], string, string]>)('ends the polling at %s', async (_, list, reason, message) => {
    const got = await run(list);
    expect(got.error).toBeInstanceOf(UploadFailure);
    expect(got.error).toMatchObject({ step: 'poll', reason, message });
  });

  it('times out after the last round while the record stays "converting"', async () => {
    const got = await run([[record('converting')]]);
    expect(got.error).toMatchObject({ step: 'poll', reason: 'timeout' });
    expect(got.calls.filter((c) => c === 'list')).toHaveLength(POLL_ROUNDS);
  });

  it.each([
    ['upload URL refused', { uploadUrl: async () => json(500, { message: 'x' }) }],
    ['upload URL without a target', { uploadUrl: async () => json(200, { upload_url: 5 }) }],
    ['storage refuses the bytes', { putFile: async () => json(403) }],
    ['conversion refused', { convert: async () => json(400) }],
    ['storage unreachable', { putFile: async () => Promise.reject(new TypeError('Failed to fetch')) }],
  ] as const)('fails the upload step when the %s, without polling', async (_, over) => {
    const got = await run([[record('ready')]], over);
    expect(got.error).toMatchObject({ step: 'upload', reason: 'failed' });
    expect(got.calls).not.toContain('list');
    expect(got.stages).not.toContain('extracting');
  });

  it('stops without another request once the view has gone away', async () => {
    const controller = new AbortController();
    const service = fakeService([[record('extracting')]]);
    let rounds = 0;
    const error = await uploadMaterial(new File(['x'], 'a.png'), {
      api: service.api,
      signal: controller.signal,
      onStage: () => {},
      wait: async (_, signal) => {
        if (++rounds === 3) controller.abort();
        if (signal.aborted) throw new UploadCancelled();
      },
    }).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(UploadCancelled);
    expect(service.calls.filter((c) => c === 'list')).toHaveLength(2);
  });
});

describe('exceededSizeMb', () => {
  it.each([
    [60000000, '57.2'],
    [52428801, '50.0'],
    [52428800, null],
    [0, null],
  ])('%d bytes → %s', (bytes, shown) => {
    expect(exceededSizeMb(bytes)).toBe(shown);
  });
});
