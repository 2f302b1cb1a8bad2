// The hosted database client that carries trickle ICE, made once per page.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { appConfig } from '@/lib/config/app-config';

export type SignalingDatabase = SupabaseClient;

export function createSignalingDatabase(url: string, anonKey: string): SignalingDatabase {
  return createClient(url, anonKey);
}

// Process-wide: one client, and its realtime socket, serves every session of the page.
let shared: SignalingDatabase | null = null;

/** The page's client, from the build's project URL and public anonymous key. */
export function signalingDatabase(): SignalingDatabase {
  shared ??= createSignalingDatabase(appConfig.supabase.url, appConfig.supabase.anonKey);
  return shared;
}
