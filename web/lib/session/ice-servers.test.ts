import { afterEach, describe, expect, it, vi } from 'vitest';
import { createIceServerCache, ICE_CACHE_MS } from './ice-servers';

const FALLBACK = [{ urls: ['stun:fallback.test:3478'] }];
const REFUSED = [{ urls: 'turn:turn.test:3478' }];
const GOOD = [{ urls: 'turn:turn.test:3478', username: 'u', credential: 'c' }];

// Chromium's rule: a TURN entry without username and credential makes the constructor throw.
class ChromiumLikePeerConnection {
  constructor(config: RTCConfiguration) {
    for (const server of config.iceServers ?? []) {
      const urls = ([] as string[]).concat(server.urls);
      if (urls.some((u) => /^turns?:/.test(u)) && (!server.username || !server.credential)) {
        throw new DOMException("Failed to construct 'RTCPeerConnection': Both username and credential are required when the URL scheme is \"turn\" or \"turns\".", 'InvalidAccessError');
      }
    }
  }
  close() {}
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function cache(answers: unknown[]) {
  let clock = 0;
  const fetched: string[] = [];
  const ice = createIceServerCache({
    base: () => 'http://media.test',
    fallbackUrls: ['stun:fallback.test:3478'],
    now: () => clock,
    fetch: async (url) => {
      fetched.push(url);
      return Response.json({ iceServers: answers.shift() });
    },
  });
  return { ice, fetched, advance: (ms: number) => { clock += ms; } };
}

describe('ICE servers', () => {
  it('a list the browser refuses gives the fallback and is not cached; a usable one is', async () => {
    vi.stubGlobal('RTCPeerConnection', ChromiumLikePeerConnection);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const c = cache([REFUSED, REFUSED, GOOD]);
    expect(await c.ice.get()).toEqual(FALLBACK);
    expect(await c.ice.get()).toEqual(FALLBACK);
    expect(c.fetched).toHaveLength(2);

    expect(await c.ice.get()).toEqual(GOOD);
    c.advance(ICE_CACHE_MS - 1);
    expect(await c.ice.get()).toEqual(GOOD);
    expect(c.fetched).toHaveLength(3);
  });
});
