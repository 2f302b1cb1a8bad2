// The media server's REST calls. Every request but the plain GETs carries the JSON content type
// (also those without a body); none carries a user token. Answers are handed back raw so that
// each pipeline raises its own error texts.
import { mediaServerPaths as paths } from './paths';

export interface SessionDescriptionBody {
  sdp: string;
  type: RTCSdpType;
}

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;

export interface MediaServerClientOptions {
  /** The WebRTC server base, read at each call (the settings panel may change it). */
  base: () => string;
  fetch?: FetchLike;
  /** `navigator.sendBeacon` unless told. */
  sendBeacon?: (url: string, body: string) => boolean;
}

/** The SFU session request of the microphone runs under this abort. */
export const SFU_SESSION_TIMEOUT_MS = 8000;
/** A release that no answer reaches ends here: a way out waits for it no longer. */
export const RELEASE_TIMEOUT_MS = 10000;

const JSON_HEADERS = { 'Content-Type': 'application/json' };

export function describe(description: RTCSessionDescriptionInit | null): SessionDescriptionBody {
  return { sdp: description?.sdp ?? '', type: (description?.type ?? 'offer') as RTCSdpType };
}

export function createMediaServerClient({ base, fetch: fetchImpl, sendBeacon }: MediaServerClientOptions) {
  const send = (path: string, method: string, body?: unknown, timeoutMs?: number, release?: { at: string }): Promise<Response> => {
    const doFetch = fetchImpl ?? ((input: string, init?: RequestInit) => fetch(input, init));
    const init: RequestInit = { method, headers: JSON_HEADERS };
    if (body !== undefined) init.body = JSON.stringify(body);
    // A release still goes out when the page is destroyed (a window close) while it is under way.
    if (release) init.keepalive = true;
    const at = release?.at ?? base();
    if (timeoutMs === undefined) return doFetch(at + path, init);
    // A timer of the page (not AbortSignal.timeout) so that a test clock can drive the limit.
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(new DOMException('The request timed out', 'AbortError')), timeoutMs);
    init.signal = controller.signal;
    return doFetch(at + path, init).finally(() => clearTimeout(timer));
  };

  return {
    /** The base the next call goes to. */
    base,
    newSession: (options: { timeoutMs?: number } = {}) => send(paths.newSession, 'POST', undefined, options.timeoutMs),
    pushTracks: (sfu: string, offer: RTCSessionDescriptionInit | null) =>
      send(paths.tracksNew(sfu), 'POST', { sessionDescription: describe(offer), autoDiscover: true }),
    pullTrack: (sfu: string, backendSessionId: string, trackName: string) =>
      send(paths.tracksNew(sfu), 'POST', { tracks: [{ location: 'remote', sessionId: backendSessionId, trackName }] }),
    renegotiate: (sfu: string, description: RTCSessionDescriptionInit | null) =>
      send(paths.renegotiate(sfu), 'PUT', { sessionDescription: describe(description) }),
    subscribe: (body: unknown) => send(paths.subscribe, 'POST', body),
    pullDataChannel: (sfu: string, backendSessionId: string, dataChannelName: string) =>
      send(paths.dataChannelsNew(sfu), 'POST', { dataChannels: [{ location: 'remote', sessionId: backendSessionId, dataChannelName }] }),
    readSession: (sfu: string) => send(paths.session(sfu), 'GET', undefined, RELEASE_TIMEOUT_MS, { at: base() }),
    closeTracks: (sfu: string, mids: string[]) =>
      send(paths.tracksClose(sfu), 'PUT', { tracks: mids.map((mid) => ({ mid })), force: true }, RELEASE_TIMEOUT_MS, { at: base() }),
    /** `at`: the base the session was made on, when it is not the current one. */
    cleanup: (backendSessionId: string, at: string = base()) =>
      send(paths.cleanup, 'POST', { backendSessionId }, RELEASE_TIMEOUT_MS, { at }),
    /** The page-hide release: answers whether the beacon was queued. */
    cleanupBeacon: (backendSessionId: string): boolean => {
      try {
        const beacon = sendBeacon ?? ((url: string, body: string) => navigator.sendBeacon(url, body));
        return beacon(base() + paths.cleanupBeacon, backendSessionId);
      } catch {
        return false;
      }
    },
  };
}

export type MediaServerClient = ReturnType<typeof createMediaServerClient>;

/** The answer's JSON object, or an empty one when it has none. */
export async function jsonOf(response: Response): Promise<Record<string, unknown>> {
  try {
    const value: unknown = await response.json();
    return value !== null && typeof value === 'object' ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function textOf(response: Response): Promise<string> {
  return response.text().catch(() => '');
}

/** A session description from an answer field, when it is one. */
export function sessionDescriptionOf(value: unknown): RTCSessionDescriptionInit | null {
  if (value === null || typeof value !== 'object') return null;
  const { sdp, type } = value as { sdp?: unknown; type?: unknown };
  return typeof sdp === 'string' && typeof type === 'string' ? { sdp, type: type as RTCSdpType } : null;
}

export function nonEmptyString(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}
