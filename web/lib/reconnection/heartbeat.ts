// The heartbeat of a recording: every 10 s each backend session is asked whether it is still
// alive. A session the server has ended is reported once with its end reason; two ticks in a
// row in which every request failed on the network are reported once as a lost network.
import { jsonOf, type FetchLike } from '@/lib/media-server/client';
import { mediaServerPaths } from '@/lib/media-server/paths';

export const HEARTBEAT_INTERVAL_MS = 10000;
/** Consecutive ticks with every request failed that count as a lost network. */
export const NETWORK_LOSS_TICKS = 2;

export interface HeartbeatOptions {
  /** The current backend session ids, the microphone's first, empty ones left out. */
  getBackendSessionIds: () => string[];
  /** The WebRTC server base. */
  baseUrl: string;
  /** A session the server ended, with its end reason when the answer gave one as text. */
  onDead: (endReason?: string) => void;
  onNetworkLost: () => void;
  fetch?: FetchLike;
}

type BeatResult = 'ok' | 'netfail';

/** Starts the heartbeat; answers the function that ends it (timer, requests and all). */
export function startHeartbeat(options: HeartbeatOptions): () => void {
  const doFetch: FetchLike = options.fetch ?? ((input, init) => fetch(input, init));
  let active = true;
  let dead = false;
  let networkLost = false;
  let failedTicks = 0;
  const inFlight = new Set<AbortController>();

  // A request held by a silent network (packets dropped, no reset) would never count: it ends
  // with its tick, as a network failure.
  async function beat(id: string): Promise<BeatResult> {
    const controller = new AbortController();
    inFlight.add(controller);
    const limit = setTimeout(() => controller.abort(), HEARTBEAT_INTERVAL_MS);
    try {
      const response = await doFetch(options.baseUrl + mediaServerPaths.heartbeat, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ backendSessionId: id }),
        signal: controller.signal,
      });
      // Any answer proves the server is there; only an OK one says something about the session.
      if (!response.ok) return 'ok';
      const answer = await jsonOf(response);
      if (answer.alive === false && !dead && active && options.getBackendSessionIds().includes(id)) {
        dead = true;
        options.onDead(typeof answer.endReason === 'string' ? answer.endReason : undefined);
      }
      return 'ok';
    } catch {
      return 'netfail';
    } finally {
      clearTimeout(limit);
      inFlight.delete(controller);
    }
  }

  async function tick(): Promise<void> {
    const ids = options.getBackendSessionIds();
    if (ids.length === 0) return;
    const results = await Promise.all(ids.map(beat));
    if (!active || dead) return;
    if (results.every((r) => r === 'netfail')) {
      failedTicks += 1;
      if (failedTicks >= NETWORK_LOSS_TICKS && !networkLost) {
        networkLost = true;
        options.onNetworkLost();
      }
    } else {
      failedTicks = 0;
    }
  }

  const timer = setInterval(() => void tick(), HEARTBEAT_INTERVAL_MS);
  return () => {
    active = false;
    clearInterval(timer);
    for (const controller of inFlight) controller.abort();
    inFlight.clear();
  };
}
