import { describe, expect, it } from 'vitest';
import { holdPageMark, openPageMarks } from './open-pages';

describe('open pages', () => {
  it('without the locks API, or with one that fails, no page counts as open', async () => {
    expect(() => holdPageMark('page-1', undefined)).not.toThrow();
    expect(await openPageMarks(undefined)).toEqual(new Set());
    const failing = { request: () => Promise.reject(new Error('no')), query: () => Promise.reject(new Error('no')) } as unknown as Pick<LockManager, 'request' | 'query'>;
    expect(() => holdPageMark('page-1', failing)).not.toThrow();
    expect(await openPageMarks(failing)).toEqual(new Set());
  });
});
