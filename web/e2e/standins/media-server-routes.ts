// Which route of the media-server contract a request is, and for the SFU session paths, which session.
import type { MediaRoute } from './media-server-types';

const FIXED: Record<string, MediaRoute> = {
  'GET /api/app/min-version': 'min-version',
  'GET /api/webrtc/ice-servers': 'ice-servers',
  'POST /api/cloudflare/sessions/new': 'sessions/new',
  'POST /api/webrtc/subscribe': 'subscribe',
  'POST /api/webrtc/cleanup': 'cleanup',
  'POST /api/webrtc/cleanup-beacon': 'cleanup-beacon',
  'POST /api/webrtc/heartbeat': 'heartbeat',
};

const OF_SESSION: Record<string, MediaRoute> = {
  'POST /tracks/new': 'tracks/push', 'PUT /renegotiate': 'renegotiate', 'POST /datachannels/new': 'datachannels/new',
  'GET ': 'session/read', 'PUT /tracks/close': 'tracks/close',
};

export function routeOf(method: string, path: string): { route: MediaRoute | null; sfu?: string } {
  if (FIXED[`${method} ${path}`]) return { route: FIXED[`${method} ${path}`] };
  const session = /^\/api\/cloudflare\/sessions\/([^/]+)(\/.*)?$/.exec(path);
  if (session) {
    const sfu = decodeURIComponent(session[1]);
    const rest = `${method} ${session[2] ?? ''}`;
    return { route: OF_SESSION[rest] ?? null, sfu };
  }
  if (method === 'PUT' && /^\/api\/webrtc\/session\/[^/]+\/settings$/.test(path)) return { route: 'settings' };
  if (method === 'POST' && /^\/api\/webrtc\/session\/[^/]+\/ptt$/.test(path)) return { route: 'ptt' };
  return { route: null };
}
