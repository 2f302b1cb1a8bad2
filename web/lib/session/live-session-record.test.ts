import { describe, expect, it } from 'vitest';
import { createLiveSessionRecord, LIVE_SESSIONS_KEY, LIVE_SESSIONS_LIMIT } from './live-session-record';
import { memoryStorage } from './testing/fake-engine';

const BASE = 'https://rtc.test';

function record(stored?: string, page = 'page-2') {
  const storage = memoryStorage();
  if (stored !== undefined) storage.setItem(LIVE_SESSIONS_KEY, stored);
  return { storage, record: createLiveSessionRecord({ storage, page, knownBases: [BASE] }) };
}

describe('the record of the sessions held', () => {
  it.each([
    ['nothing stored', undefined],
    ['not JSON', '{'],
    ['not a list', '{"id":"a"}'],
    ['entries of the wrong shape', '[null, 7, {"id":""}, {"id":5,"base":"x","page":"p"}, {"id":"a","page":"p"}]'],
  ])('%s: nothing is left, and nothing breaks', async (_name, stored) => {
    const { record: r, storage } = record(stored);
    expect(await r.left()).toEqual([]);
    r.learned('be-1', BASE);
    expect(JSON.parse(storage.getItem(LIVE_SESSIONS_KEY)!)).toEqual([{ id: 'be-1', base: BASE, page: 'page-2' }]);
  });

  it('an entry of a base this program does not use is dropped, not released', async () => {
    const stored = JSON.stringify([
      { id: 'be-1', base: 'https://elsewhere.test', page: 'page-1' },
      { id: 'be-2', base: BASE, page: 'page-1' },
    ]);
    const { record: r, storage } = record(stored);
    expect(await r.left()).toEqual([{ id: 'be-2', base: BASE }]);
    expect(JSON.parse(storage.getItem(LIVE_SESSIONS_KEY)!)).toEqual([{ id: 'be-2', base: BASE, page: 'page-2' }]);
  });

  it('keeps the newest entries only', () => {
    const { record: r, storage } = record();
    for (let i = 0; i < LIVE_SESSIONS_LIMIT + 5; i++) r.learned(`be-${i}`, BASE);
    const ids = (JSON.parse(storage.getItem(LIVE_SESSIONS_KEY)!) as Array<{ id: string }>).map((e) => e.id);
    expect(ids).toHaveLength(LIVE_SESSIONS_LIMIT);
    expect(ids.at(-1)).toBe(`be-${LIVE_SESSIONS_LIMIT + 4}`);
  });

  it('the entries of a page still open (another tab) are not left, nor taken', async () => {
    const stored = JSON.stringify([
      { id: 'be-open', base: BASE, page: 'page-open' },
      { id: 'be-gone', base: BASE, page: 'page-gone' },
    ]);
    const storage = memoryStorage();
    storage.setItem(LIVE_SESSIONS_KEY, stored);
    const r = createLiveSessionRecord({ storage, page: 'page-2', knownBases: [BASE], openPages: async () => new Set(['page-open']) });
    expect(await r.left()).toEqual([{ id: 'be-gone', base: BASE }]);
    expect(JSON.parse(storage.getItem(LIVE_SESSIONS_KEY)!)).toEqual([
      { id: 'be-open', base: BASE, page: 'page-open' },
      { id: 'be-gone', base: BASE, page: 'page-2' },
    ]);
    expect(await r.left()).toEqual([]);
  });

  it('a storage that refuses every use leaves the record empty, without a throw', async () => {
    const refusing = {
      getItem: () => { throw new DOMException('denied', 'SecurityError'); },
      setItem: () => { throw new DOMException('full', 'QuotaExceededError'); },
    };
    const r = createLiveSessionRecord({ storage: refusing, page: 'page-1', knownBases: [BASE] });
    expect(() => r.learned('be-1', BASE)).not.toThrow();
    expect(() => r.released('be-1')).not.toThrow();
    expect(await r.left()).toEqual([]);
  });
});
