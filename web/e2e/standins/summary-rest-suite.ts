// The REST stand-in for unit tests of the summary calls: the page's requests for the REST base
// go to a stand-in on a loopback port, through the real fetch, signed in with the token "a1".
import { afterAll, afterEach, beforeAll, beforeEach, vi } from 'vitest';
import { resetTokenMemoryForTests, setStoredToken } from '../../lib/auth/token-store';
import { appConfig } from '../../lib/config/app-config';
import { startRestStandIn, type RestStandIn } from './rest-standin';

export function summaryRestSuite(): { rest: () => RestStandIn } {
  let rest: RestStandIn;
  const realFetch = globalThis.fetch;
  beforeAll(async () => {
    rest = await startRestStandIn();
  });
  afterAll(() => rest?.close());
  beforeEach(() => {
    resetTokenMemoryForTests();
    setStoredToken('accessToken', 'a1', 86400);
    vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input);
      if (!url.startsWith(appConfig.api.orvelBaseUrl + '/')) return Promise.reject(new TypeError(`no network for ${url}`));
      return realFetch(rest.url + url.slice(appConfig.api.orvelBaseUrl.length), init);
    });
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    rest.reset();
  });
  return { rest: () => rest };
}
