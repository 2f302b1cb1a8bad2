// The server sessions a start has learned, per source. A pipeline may learn a session after a
// Stop has already released what it saw, or forget one when it fails; these sets let the
// engine release every session exactly once.
import type { SessionSource } from './types';

export interface LearnedIds {
  sfu: Set<string>;
  backend: Set<string>;
}

export type LearnedSessions = Record<SessionSource, LearnedIds>;

export type SessionKind = keyof LearnedIds;

export function noLearnedSessions(): LearnedSessions {
  return { mic: { sfu: new Set(), backend: new Set() }, desktop: { sfu: new Set(), backend: new Set() } };
}

/** Notes every SFU and backend session id written into `live`, and tells `onLearned` of each new one. */
export function watchSessionIds<T extends { sfuSessionId: string | null; backendSessionId: string | null }>(
  live: T,
  ids: LearnedIds,
  onLearned: (kind: SessionKind, id: string) => void = () => {},
): T {
  const watch = (key: 'sfuSessionId' | 'backendSessionId', kind: SessionKind) => {
    let value = live[key];
    Object.defineProperty(live, key, {
      enumerable: true,
      configurable: true,
      get: () => value,
      set: (next: string | null) => {
        value = next;
        if (!next || ids[kind].has(next)) return;
        ids[kind].add(next);
        onLearned(kind, next);
      },
    });
  };
  watch('sfuSessionId', 'sfu');
  watch('backendSessionId', 'backend');
  return live;
}
