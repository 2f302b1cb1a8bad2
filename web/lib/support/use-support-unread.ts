'use client';

// The session component's unread count of the support desk, shared with the control bar's
// settings button and the settings panel's Support category.
import { createContext, useContext, useEffect, useState, useSyncExternalStore } from 'react';
import { loadUnreadCount } from './support-api';
import { UnreadCounter } from './unread-count';

export interface SupportUnread {
  count: number;
  /** Asks the service again now (the panel's `onUnreadChange`). */
  refresh: () => void;
}

const NONE: SupportUnread = { count: 0, refresh: () => {} };
export const SupportUnreadContext = createContext<SupportUnread>(NONE);

/** Polls while `active` (the desktop shell with a signed-in user); stops when the caller goes away. */
export function useSupportUnreadCounter(active: boolean): SupportUnread {
  const [counter] = useState(() => new UnreadCounter({ load: loadUnreadCount }));
  useEffect(() => {
    counter.setActive(active);
    return () => counter.setActive(false);
  }, [counter, active]);
  const count = useSyncExternalStore(counter.subscribe, () => counter.count, () => 0);
  return { count, refresh: () => void counter.refresh() };
}

export function useSupportUnread(): SupportUnread {
  return useContext(SupportUnreadContext);
}
