// The reconnection machine: a lost network, a closed event channel, a failed peer connection or
// a session the server ended stops the recording, waits until the media server answers, decides
// from the end reason whether to resume, and restarts the recording (three tries in a row). Only
// one runs at a time; a user Start or Stop cancels it. No React: use-reconnection.ts wires it.
import type { ReconnectPhase } from '@/lib/session/types';
import type { ProbeResult } from './probe';

export const PROBE_RETRY_MS = 3000;
export const RESTART_RETRY_MS = 3000;
export const RESTART_ATTEMPTS = 3;

/** End reasons after which the recording resumes when the server says so from the heartbeat. */
const RESUMABLE = new Set(['ice_disconnected', 'heartbeat_timeout', 'idle_timeout']);
/** End reasons after which the recording stays stopped: it went on elsewhere, or was ended. */
const TAKEN_OVER = new Set(['takeover', 'kill_requested']);
const CREDIT_EXHAUSTED = 'credit_exhausted';

export interface ReconnectionDeps {
  isStopExpected(): boolean;
  isRecording(): boolean;
  /** The current backend session ids, the microphone's first. */
  backendSessionIds(): string[];
  /** The recording's stop, not asked for by the user. */
  stop(): Promise<void>;
  /** The machine's own start: it keeps the machine and shows no error dialog. */
  start(): Promise<boolean>;
  probe(backendSessionId: string | undefined, signal: AbortSignal): Promise<ProbeResult>;
  setPhase(phase: ReconnectPhase): void;
  showRecordingStopped(): void;
  showCreditDialog(): void;
}

/** A running reconnection. Cancelling ends its waits and its probe at once. */
export class ReconnectToken {
  cancelled = false;
  private readonly controller = new AbortController();
  private readonly wakers = new Set<() => void>();

  get signal(): AbortSignal {
    return this.controller.signal;
  }

  cancel(): void {
    if (this.cancelled) return;
    this.cancelled = true;
    this.controller.abort();
    for (const wake of [...this.wakers]) wake();
  }

  wait(ms: number): Promise<void> {
    if (this.cancelled) return Promise.resolve();
    return new Promise((resolve) => {
      const wake = () => {
        clearTimeout(timer);
        this.wakers.delete(wake);
        resolve();
      };
      const timer = setTimeout(wake, ms);
      this.wakers.add(wake);
    });
  }
}

export interface Reconnection {
  /** Asks for a reconnection, with the server's end reason when one is known. */
  triggerReconnect(endReason?: string): void;
  runReconnect(token: ReconnectToken, backendSessionId?: string, endReason?: string): Promise<void>;
  /** The heartbeat's report of a session the server ended. */
  onDead(endReason?: string): void;
  onNetworkLost(): void;
  /** The badge's button: probes afresh (the ICE-server request) and restarts. */
  retry(): void;
  /** A user Start or Stop: the running reconnection ends and the badge goes. */
  cancel(): void;
  running(): ReconnectToken | null;
}

export function createReconnection(deps: ReconnectionDeps): Reconnection {
  let running: ReconnectToken | null = null;

  const stopQuietly = () => deps.stop().catch((error) => console.error('[Reconnect] stop during recovery failed:', error));

  /** The token's machine is over: the badge goes, unless another machine took over meanwhile. */
  function finish(token: ReconnectToken): void {
    if (running !== token) return;
    running = null;
    deps.setPhase('idle');
  }

  async function runReconnect(token: ReconnectToken, backendSessionId?: string, endReason?: string): Promise<void> {
    let reason = endReason;
    deps.setPhase('waiting');
    for (;;) {
      if (token.cancelled) return;
      const probe = await deps.probe(backendSessionId, token.signal);
      if (token.cancelled) return;
      if (probe.reachable) {
        if (reason === undefined && probe.alive === false) reason = probe.endReason ?? 'takeover';
        break;
      }
      await token.wait(PROBE_RETRY_MS);
    }
    if (reason !== undefined && TAKEN_OVER.has(reason)) {
      finish(token);
      deps.showRecordingStopped();
      return;
    }
    if (reason === CREDIT_EXHAUSTED) {
      finish(token);
      deps.showCreditDialog();
      return;
    }
    deps.setPhase('reconnecting');
    for (let attempt = 1; attempt <= RESTART_ATTEMPTS; attempt++) {
      if (token.cancelled) return;
      let started = false;
      try {
        started = await deps.start();
      } catch (error) {
        console.error('[Reconnect] restart failed:', error);
      }
      if (token.cancelled) return;
      if (started) {
        finish(token);
        return;
      }
      console.warn(`[Reconnect] restart ${attempt}/${RESTART_ATTEMPTS} failed`);
      await token.wait(RESTART_RETRY_MS);
    }
    if (token.cancelled) return;
    // The token stays the running one: only a Start, a user Stop or the badge's button ends it.
    deps.setPhase('failed');
  }

  function triggerReconnect(endReason?: string): void {
    if (deps.isStopExpected() || running !== null || !deps.isRecording()) return;
    const backendSessionId = deps.backendSessionIds()[0];
    const token = new ReconnectToken();
    running = token;
    deps.setPhase('waiting');
    console.warn(`[Reconnect] connection lost${endReason ? ` (${endReason})` : ''}; recovering`);
    void (async () => {
      await stopQuietly();
      if (token.cancelled) return;
      await runReconnect(token, backendSessionId, endReason);
    })();
  }

  function onDead(endReason?: string): void {
    if (endReason === CREDIT_EXHAUSTED) {
      void stopQuietly();
      deps.showCreditDialog();
    } else if (endReason !== undefined && RESUMABLE.has(endReason)) {
      triggerReconnect(endReason);
    } else {
      void stopQuietly();
      deps.showRecordingStopped();
    }
  }

  return {
    triggerReconnect,
    runReconnect,
    onDead,
    onNetworkLost: () => triggerReconnect(),
    retry() {
      running?.cancel();
      const token = new ReconnectToken();
      running = token;
      void runReconnect(token);
    },
    cancel() {
      running?.cancel();
      running = null;
      deps.setPhase('idle');
    },
    running: () => running,
  };
}
