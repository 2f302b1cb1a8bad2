// The ICE server list of the media server, cached for 300 s, with a STUN fallback. Only a list
// that the browser takes for a peer connection is used or cached: one it refuses (a "turn:"
// entry without credentials, say) would fail every Start for the cache's lifetime.
import type { FetchLike } from '@/lib/media-server/client';
import { mediaServerPaths } from '@/lib/media-server/paths';
import { ignoreError } from '@/lib/errors/ignore-error';

export const ICE_CACHE_MS = 300000;
export const ICE_FETCH_TIMEOUT_MS = 8000;

export interface IceServerCacheOptions {
  base: () => string;
  fallbackUrls: readonly string[];
  fetch?: FetchLike;
  now?: () => number;
  /** Whether a peer connection can be built with the list (default: try one and close it). */
  accepts?: (servers: RTCIceServer[]) => boolean;
}

export function peerConnectionAccepts(servers: RTCIceServer[]): boolean {
  if (typeof RTCPeerConnection !== 'function') return true;
  try {
    new RTCPeerConnection({ iceServers: servers }).close();
    return true;
  } catch (error) {
    console.warn('[WebRTC] ICE server list refused by the browser, using fallback STUN:', error);
    return false;
  }
}

/** An entry a peer connection takes: its address or addresses, and texts for the credentials. */
function isIceServer(value: unknown): boolean {
  if (value === null || typeof value !== 'object') return false;
  const { urls, username, credential } = value as Record<string, unknown>;
  const address = (u: unknown) => typeof u === 'string' && u !== '';
  const addressed = address(urls) || (Array.isArray(urls) && urls.length > 0 && urls.every(address));
  return addressed && [username, credential].every((t) => t === undefined || typeof t === 'string');
}

export function createIceServerCache(options: IceServerCacheOptions) {
  const now = options.now ?? (() => Date.now());
  const doFetch: FetchLike = options.fetch ?? ((input, init) => fetch(input, init));
  const accepts = options.accepts ?? peerConnectionAccepts;
  const fallback = (): RTCIceServer[] => [{ urls: [...options.fallbackUrls] }];
  let cached: { servers: RTCIceServer[]; expiresAt: number } | null = null;

  async function request(signal?: AbortSignal): Promise<RTCIceServer[] | null> {
    const response = await doFetch(options.base() + mediaServerPaths.iceServers, { method: 'GET', signal });
    if (!response.ok) return null;
    const body = (await response.json().catch(() => null)) as { iceServers?: unknown } | null;
    const servers = body?.iceServers;
    if (!Array.isArray(servers) || servers.length === 0) return null;
    // Malformed entries are refused before the browser is asked, so they never reach a peer connection.
    if (!servers.every(isIceServer) || !accepts(servers as RTCIceServer[])) return null;
    cached = { servers: servers as RTCIceServer[], expiresAt: now() + ICE_CACHE_MS };
    return cached.servers;
  }

  return {
    /** The list for a start: the cache while valid, else a fetch under an 8000 ms abort. */
    async get(): Promise<RTCIceServer[]> {
      if (cached && cached.expiresAt > now()) return cached.servers;
      const controller = new AbortController();
      const timer = setTimeout(() => controller.abort(), ICE_FETCH_TIMEOUT_MS);
      try {
        return (await request(controller.signal)) ?? fallback();
      } catch (error) {
        console.error('[WebRTC] Failed to fetch ICE servers, using fallback STUN:', error);
        return fallback();
      } finally {
        clearTimeout(timer);
      }
    },
    /** Fills the cache in the background (at mount and when another document opens). */
    prefetch(): void {
      request().catch((error) => ignoreError('a failed prefetch leaves the cache empty: the start asks again', error));
    },
  };
}

export type IceServerCache = ReturnType<typeof createIceServerCache>;
