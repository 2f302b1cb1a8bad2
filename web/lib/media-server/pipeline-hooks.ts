// What a pipeline needs from the session engine.
import type { ReconnectHooks } from './connection-watch';
import type { SessionEventHandler } from './data-channels';

export interface PipelineHooks extends ReconnectHooks {
  /** The connected step, run when a "server-events" channel first opens (idempotent). */
  onConnected: () => void;
  /** The session-event handler both event channels feed. */
  handleSessionEvent: SessionEventHandler;
}
