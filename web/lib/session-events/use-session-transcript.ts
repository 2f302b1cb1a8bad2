import { useEffect, useState } from 'react';
import type { SessionStore } from '@/lib/session/session-store';
import { createSessionTranscript, registerSessionTranscript, type SessionTranscript } from './session-transcript';

/** The session component's transcript, plugged into the engine while the component lives. */
export function useSessionTranscript(store: SessionStore): SessionTranscript {
  const [session] = useState(() => createSessionTranscript(store));
  useEffect(() => registerSessionTranscript(session), [session]);
  return session;
}
