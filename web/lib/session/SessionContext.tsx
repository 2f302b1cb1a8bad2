'use client';

// The engine's state and actions for the views under `LectureCaption`.
import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import { createSessionStore, type SessionActions, type SessionSnapshot, type SessionStore } from './session-store';

const SessionStoreContext = createContext<SessionStore | null>(null);

export function SessionProvider({ store, children }: { store: SessionStore; children: ReactNode }) {
  return <SessionStoreContext.Provider value={store}>{children}</SessionStoreContext.Provider>;
}

// Outside a provider (a view rendered on its own in a test) the views see an idle session.
const idleStore = createSessionStore();

export function useSessionStore(): SessionStore {
  return useContext(SessionStoreContext) ?? idleStore;
}

/** The rendered session state and the engine's actions. */
export function useSession(): { state: SessionSnapshot; actions: SessionActions } {
  const store = useSessionStore();
  const state = useSyncExternalStore(store.subscribe, store.get, store.get);
  return { state, actions: store.actions };
}
