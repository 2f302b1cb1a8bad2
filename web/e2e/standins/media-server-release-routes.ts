// The media-server stand-in's release routes: the heartbeat that keeps a backend session and the
// cleanup and its beacon that release it (backend-sessions.ts).
import type { MediaServerState, RouteActions } from './media-server-state';

export function releaseRoutes(state: MediaServerState): RouteActions {
  return {
    heartbeat: async (_peer, json) => state.sessions.heartbeat(json),
    cleanup: async (_peer, json) => {
      state.sessions.released(json);
      return {};
    },
    'cleanup-beacon': async (_peer, _json, body) => {
      state.sessions.released(body);
      return {};
    },
  };
}
