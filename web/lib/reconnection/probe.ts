// One question to the media server while a reconnection waits: is it reachable, and is the
// session still alive there. Never throws; answers unreachable after 5000 ms.
import { jsonOf, type FetchLike } from '@/lib/media-server/client';
import { mediaServerPaths } from '@/lib/media-server/paths';

export const PROBE_TIMEOUT_MS = 5000;

export interface ProbeResult {
  reachable: boolean;
  alive?: boolean;
  endReason?: string;
}

export interface ProbeOptions {
  baseUrl: string;
  fetch?: FetchLike;
  /** Ends the probe early (the reconnection was cancelled); it then answers unreachable. */
  signal?: AbortSignal;
}

export async function probeServer(options: ProbeOptions, backendSessionId?: string): Promise<ProbeResult> {
  const doFetch: FetchLike = options.fetch ?? ((input, init) => fetch(input, init));
  const controller = new AbortController();
  const abort = () => controller.abort();
  const limit = setTimeout(abort, PROBE_TIMEOUT_MS);
  options.signal?.addEventListener('abort', abort);
  if (options.signal?.aborted) abort();
  try {
    if (!backendSessionId) {
      await doFetch(options.baseUrl + mediaServerPaths.iceServers, { method: 'GET', signal: controller.signal });
      return { reachable: true };
    }
    const response = await doFetch(options.baseUrl + mediaServerPaths.heartbeat, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ backendSessionId }),
      signal: controller.signal,
    });
    if (!response.ok) return { reachable: true };
    const answer = await jsonOf(response);
    return {
      reachable: true,
      ...(typeof answer.alive === 'boolean' ? { alive: answer.alive } : {}),
      ...(typeof answer.endReason === 'string' ? { endReason: answer.endReason } : {}),
    };
  } catch {
    return { reachable: false };
  } finally {
    clearTimeout(limit);
    options.signal?.removeEventListener('abort', abort);
  }
}
