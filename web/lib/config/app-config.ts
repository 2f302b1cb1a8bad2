// What is fixed when the web interface is built. Build settings are read as literal
// `process.env.NEXT_PUBLIC_*` expressions so that the static export inlines them; an unset or
// empty setting falls back to the default beside it.

/** The build settings this module reads, as the build gives them. */
export interface BuildSettings {
  NEXT_PUBLIC_ORVEL_API_BASE_URL?: string;
  NEXT_PUBLIC_SUPABASE_URL?: string;
  NEXT_PUBLIC_SUPABASE_ANON_KEY?: string;
  NEXT_PUBLIC_WRTC_DEFAULT_URL?: string;
  NEXT_PUBLIC_AUTH_WEB_BASE?: string;
  NEXT_PUBLIC_PROFILE_PICTURE_HOST?: string;
  /** Comma-separated STUN URLs used when the media server's ICE list cannot be had. */
  NEXT_PUBLIC_FALLBACK_STUN_URLS?: string;
}

export interface WebRtcServer {
  label: string;
  value: string;
}

export const DEFAULTS = {
  orvelBaseUrl: 'https://api.vemora.app',
  supabaseUrl: 'https://vemoralivesharexqztw.supabase.co',
  // The project's public anonymous client key (not a secret: every browser client carries it).
  supabaseAnonKey:
    'eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJzdXBhYmFzZSIsInJlZiI6InZlbW9yYWxpdmVzaGFyZXhxenR3Iiwicm9sZSI6ImFub24iLCJpYXQiOjE3MzU2ODk2MDAsImV4cCI6MjA1MTIyMjQwMH0.bAobGwVDkeBdYRLkKPifa9LCoP6K8wW8yQFKEY-f94k',
  authWebBase: 'https://vemora.app',
  profilePictureHost: 'profile-pictures.vemora.app',
  fallbackStunUrls: 'stun:stun.cloudflare.com:3478,stun:stun.cloudflare.com:53',
} as const;

/** Production, development (beta channel), then a developer's tunnel; exactly three. */
export const webRtcServers: readonly WebRtcServer[] = [
  { label: 'production', value: 'https://rtc.vemora.app' },
  { label: 'development', value: 'https://rtc-dev.vemora.app' },
  { label: 'tunnel', value: 'https://rtc-tunnel.vemora.app' },
];

export const appRoutes = {
  root: '/',
  login: '/login',
  signup: '/create-account',
  record: '/r',
  landing: '/landing',
} as const;

/** Lifetimes in seconds, used whenever a token is stored. */
export const accessTokenMaxAge = 86400;
export const refreshTokenMaxAge = 604800;

export const maxGlossaryTerms = 1000;
export const SELECTED_MATERIALS_KEY = 'lc_selected_materials';

function setting(value: string | undefined, fallback: string): string {
  return value !== undefined && value !== '' ? value : fallback;
}

export function makeAppConfig(env: BuildSettings) {
  return {
    api: { orvelBaseUrl: setting(env.NEXT_PUBLIC_ORVEL_API_BASE_URL, DEFAULTS.orvelBaseUrl) },
    supabase: {
      url: setting(env.NEXT_PUBLIC_SUPABASE_URL, DEFAULTS.supabaseUrl),
      anonKey: setting(env.NEXT_PUBLIC_SUPABASE_ANON_KEY, DEFAULTS.supabaseAnonKey),
    },
    defaultWebRtcBaseUrl: setting(env.NEXT_PUBLIC_WRTC_DEFAULT_URL, webRtcServers[0].value),
    authWebBase: setting(env.NEXT_PUBLIC_AUTH_WEB_BASE, DEFAULTS.authWebBase),
    profilePictureHost: setting(env.NEXT_PUBLIC_PROFILE_PICTURE_HOST, DEFAULTS.profilePictureHost),
    fallbackStunUrls: setting(env.NEXT_PUBLIC_FALLBACK_STUN_URLS, DEFAULTS.fallbackStunUrls)
      .split(',').map((url) => url.trim()).filter((url) => url !== ''),
  };
}

export type AppConfig = ReturnType<typeof makeAppConfig>;

export const appConfig: AppConfig = makeAppConfig({
  NEXT_PUBLIC_ORVEL_API_BASE_URL: process.env.NEXT_PUBLIC_ORVEL_API_BASE_URL,
  NEXT_PUBLIC_SUPABASE_URL: process.env.NEXT_PUBLIC_SUPABASE_URL,
  NEXT_PUBLIC_SUPABASE_ANON_KEY: process.env.NEXT_PUBLIC_SUPABASE_ANON_KEY,
  NEXT_PUBLIC_WRTC_DEFAULT_URL: process.env.NEXT_PUBLIC_WRTC_DEFAULT_URL,
  NEXT_PUBLIC_AUTH_WEB_BASE: process.env.NEXT_PUBLIC_AUTH_WEB_BASE,
  NEXT_PUBLIC_PROFILE_PICTURE_HOST: process.env.NEXT_PUBLIC_PROFILE_PICTURE_HOST,
  NEXT_PUBLIC_FALLBACK_STUN_URLS: process.env.NEXT_PUBLIC_FALLBACK_STUN_URLS,
});

export const defaultWebRtcBaseUrl = appConfig.defaultWebRtcBaseUrl;
export const authWebBase = appConfig.authWebBase;
