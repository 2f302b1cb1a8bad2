import { describe, expect, it } from 'vitest';
import { requiredMinVersion } from './forced-update';
import { isVersionLower } from './version';

describe('versions', () => {
  it.each([
    ['0.7.0', '0.7.1', true],
    ['0.7', '0.7.0', false],
    ['0.7.0', '0.7', false],
    ['0.7', '0.7.1', true],
    ['0.10.0', '0.9.9', false],
    ['0.9.9', '0.10.0', true],
    ['1.0.0', '0.99.99', false],
    ['0.7.1', '0.7.1', false],
  ])('%s below %s: %s', (version, minimum, lower) => {
    expect(isVersionLower(version, minimum)).toBe(lower);
  });

  const answer = (body: unknown, status = 200) => async (url: string) => {
    expect(url).toBe('http://media.test/api/app/min-version');
    return Response.json(body, { status });
  };

  it.each([
    ['0.7.0', answer({ minVersion: '0.7.1' }), '0.7.1'],
    ['0.7', answer({ minVersion: '0.7.0' }), null],
    ['0.7.0', answer({ minVersion: '0.8' }, 500), null],
    ['0.7.0', answer({ other: 1 }), null],
    ['0.7.0', async () => { throw new TypeError('Failed to fetch'); }, null],
  ])('app %s: the gate answers %s', async (appVersion, fetch, expected) => {
    const result = await requiredMinVersion({ base: 'http://media.test', getAppVersion: async () => appVersion, fetch });
    expect(result.minVersion).toBe(expected);
  });

  it('an unknown app version never gates', async () => {
    const result = await requiredMinVersion({
      base: 'http://media.test',
      getAppVersion: async () => { throw new Error('no host'); },
      fetch: answer({ minVersion: '9.9.9' }),
    });
    expect(result).toEqual({ minVersion: null, appVersion: null });
  });
});
