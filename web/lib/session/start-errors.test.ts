import { describe, expect, it } from 'vitest';
import { StartFetchError } from '@/lib/media-server/start-fetch-error';
import { en } from './testing/fake-engine';
import { mapStartError } from './start-errors';

const named = (name: string, message: string) => Object.assign(new Error(message), { name });

describe('mapStartError', () => {
  it.each([
    [named('TypeError', 'Failed to fetch'), 'lcNetworkOfflineTitle', 'lcNetworkOffline'],
    [named('TypeError', 'NetworkError when attempting to fetch resource.'), 'lcNetworkOfflineTitle', 'lcNetworkOffline'],
    [named('AbortError', 'The request timed out'), 'lcNetworkOfflineTitle', 'lcNetworkOffline'],
    [new StartFetchError('x', 502), 'lcServerConnectFailedTitle', 'lcServerError'],
    [new StartFetchError('x', 401), 'lcServerConnectFailedTitle', 'lcSessionForbidden'],
  ] as const)('%s', (error, title, message) => {
    expect(mapStartError(error, en)).toEqual({ title: en(title), message: en(message) });
  });

  it.each([named('TypeError', 'x is undefined'), new Error('MIC_TRACK_MISSING'), new StartFetchError('x', 302), null])(
    'no mapping for %s',
    (error) => expect(mapStartError(error, en)).toBeNull(),
  );
});
