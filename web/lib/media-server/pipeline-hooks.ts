// What a pipeline needs from the session engine.
import type { ReconnectHooks } from './connection-watch';
import type { SessionEventHandler } from './data-channels';

export interface PipelineHooks extends ReconnectHooks {
  /** The connected step, run when a "server-events" channel first opens (idempotent). */
  onConnected: () => void;
  /** The session-event handler both event channels feed. */
  handleSessionEvent: SessionEventHandler;
}

/**
 * A closing channel that carried the session's events or signals: without it the recording goes
 * on deaf, so it is a lost connection, unless the closing was expected.
 */
export function reconnectOnClose(hooks: ReconnectHooks, what: string): () => void {
  return () => {
    if (!hooks.isStopExpected()) hooks.requestReconnect(`${what} closed`);
  };
}
