'use client';

// The engine's state and actions for the views under `LectureCaption`.
import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';
import type { AccountSlot } from './account-slot';
import type { SessionActions, SessionSnapshot, SessionStore } from './session-store';

const SessionStoreContext = createContext<SessionStore | null>(null);
const AccountSlotContext = createContext<AccountSlot | null>(null);

/** `account`: the engine's slot that the recording account fills (none where no engine runs). */
export function SessionProvider({ store, account, children }: { store: SessionStore; account?: AccountSlot; children: ReactNode }) {
  return (
    <SessionStoreContext.Provider value={store}>
      <AccountSlotContext.Provider value={account ?? null}>{children}</AccountSlotContext.Provider>
    </SessionStoreContext.Provider>
  );
}

/** The engine's account slot, or null outside an engine's provider. */
export function useAccountSlot(): AccountSlot | null {
  return useContext(AccountSlotContext);
}

export function useSessionStore(): SessionStore {
  const store = useContext(SessionStoreContext);
  if (!store) throw new Error('useSessionStore must be used within a SessionProvider');
  return store;
}

/** The rendered session state and the engine's actions. */
export function useSession(): { state: SessionSnapshot; actions: SessionActions } {
  const store = useSessionStore();
  const state = useSyncExternalStore(store.subscribe, store.get, store.get);
  return { state, actions: store.actions };
}
