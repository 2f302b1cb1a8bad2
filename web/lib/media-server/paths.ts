// The media server's paths, appended to the WebRTC server base current at each call.
const enc = encodeURIComponent;

export const mediaServerPaths = {
  minVersion: '/api/app/min-version',
  iceServers: '/api/webrtc/ice-servers',
  newSession: '/api/cloudflare/sessions/new',
  session: (sfu: string) => `/api/cloudflare/sessions/${enc(sfu)}`,
  tracksNew: (sfu: string) => `/api/cloudflare/sessions/${enc(sfu)}/tracks/new`,
  renegotiate: (sfu: string) => `/api/cloudflare/sessions/${enc(sfu)}/renegotiate`,
  dataChannelsNew: (sfu: string) => `/api/cloudflare/sessions/${enc(sfu)}/datachannels/new`,
  tracksClose: (sfu: string) => `/api/cloudflare/sessions/${enc(sfu)}/tracks/close`,
  subscribe: '/api/webrtc/subscribe',
  cleanup: '/api/webrtc/cleanup',
  cleanupBeacon: '/api/webrtc/cleanup-beacon',
  heartbeat: '/api/webrtc/heartbeat',
  settings: (backend: string) => `/api/webrtc/session/${enc(backend)}/settings`,
  pushToTalk: (backend: string) => `/api/webrtc/session/${enc(backend)}/ptt`,
} as const;
