// The media-server stand-in's backend sessions as the heartbeat sees them: alive from their
// subscribe on, ended by the client's release (cleanup or beacon) or by a control with a reason.
// The heartbeat answers each truthfully (a released or unknown session is not alive); per
// session its replies can also be scripted, as the stand-in's routes are.
//   POST /__control/end-session {backendSessionId?, endReason}: ends that session, or every live one
//   POST /__control/heartbeat {backendSessionId, replies}: that session's heartbeat replies
//   GET  /__control/sessions: every session with `alive` and `endReason`
import type { MediaReply } from './media-reply';

/** The end reason of a session the client released itself. */
export const RELEASED_BY_CLIENT = 'client_cleanup';

export interface BackendSession {
  alive: boolean;
  endReason: string | null;
}

export interface ControlAnswer {
  status: number;
  body: string;
}

const idOf = (json: unknown): string | undefined => {
  const id = (json as { backendSessionId?: unknown } | null)?.backendSessionId;
  return typeof id === 'string' ? id : undefined;
};

export function createBackendSessions() {
  const sessions = new Map<string, BackendSession>();
  const scripts = new Map<string, { replies: MediaReply[]; used: number }>();

  const end = (id: string, endReason: string) => {
    const session = sessions.get(id);
    if (session?.alive) Object.assign(session, { alive: false, endReason });
  };

  return {
    opened(id: string): void {
      sessions.set(id, { alive: true, endReason: null });
    },
    /** POST cleanup (JSON) or the cleanup beacon (the id as plain text). */
    released(idOrBody: unknown): void {
      const id = typeof idOrBody === 'string' ? idOrBody.trim() : idOf(idOrBody);
      if (id) end(id, RELEASED_BY_CLIENT);
    },
    /** The generated heartbeat answer. */
    heartbeat(json: unknown): BackendSession {
      const id = idOf(json);
      const session = id !== undefined ? sessions.get(id) : undefined;
      return session ? { ...session } : { alive: false, endReason: null };
    },
    /** The session's own scripted reply, if it has one (the last one repeating). */
    scriptedReply(json: unknown): MediaReply | undefined {
      const id = idOf(json);
      const script = id !== undefined ? scripts.get(id) : undefined;
      return script ? script.replies[Math.min(script.used++, script.replies.length - 1)] : undefined;
    },
    /** Answers a control operation of this file, or null when it is none of them. */
    control(what: string, method: string, body: string): ControlAnswer | null {
      if (what === 'sessions' && method === 'GET') {
        return { status: 200, body: JSON.stringify(Object.fromEntries(sessions)) };
      }
      if (what === 'end-session' && method === 'POST') {
        const { backendSessionId, endReason } = JSON.parse(body) as { backendSessionId?: string; endReason?: unknown };
        if (typeof endReason !== 'string') return { status: 400, body: JSON.stringify({ message: 'endReason must be text' }) };
        const ids = backendSessionId !== undefined ? [backendSessionId] : [...sessions.keys()];
        const ended = ids.filter((id) => sessions.get(id)?.alive);
        ended.forEach((id) => end(id, endReason));
        return { status: 200, body: JSON.stringify({ ended }) };
      }
      if (what === 'heartbeat' && method === 'POST') {
        const { backendSessionId, replies } = JSON.parse(body) as { backendSessionId?: unknown; replies?: MediaReply[] };
        if (typeof backendSessionId !== 'string' || !Array.isArray(replies) || replies.length === 0) {
          return { status: 400, body: JSON.stringify({ message: 'a backendSessionId and at least one reply' }) };
        }
        scripts.set(backendSessionId, { replies, used: 0 });
        return { status: 200, body: '{}' };
      }
      return null;
    },
    reset(): void {
      sessions.clear();
      scripts.clear();
    },
  };
}
