'use client';

// The open document's title and the document list live with the recording's account; the control
// bar (rendered elsewhere in the overlay, twice when it docks) only shows them. The session view
// hands both a slot: the account fills it, the bars follow it.
import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { DocumentEntry } from '@/lib/api';

export interface DocumentAreaState {
  title: string;
  setTitle(title: string): void;
  docList: DocumentEntry[];
  setDocList(entries: DocumentEntry[]): void;
}

interface DocumentAreaSlot {
  get(): DocumentAreaState | null;
  set(state: DocumentAreaState | null): void;
  subscribe(listener: () => void): () => void;
}

function createSlot(): DocumentAreaSlot {
  let state: DocumentAreaState | null = null;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(next) {
      state = next;
      listeners.forEach((listener) => listener());
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

const SlotContext = createContext<DocumentAreaSlot | null>(null);

export function DocumentAreaProvider({ children }: { children: ReactNode }) {
  const [slot] = useState(createSlot);
  return <SlotContext.Provider value={slot}>{children}</SlotContext.Provider>;
}

/** Fills the slot of the session view around it, if there is one. */
export function usePublishDocumentArea(state: DocumentAreaState): void {
  const slot = useContext(SlotContext);
  const { title, setTitle, docList, setDocList } = state;
  useEffect(() => {
    if (!slot) return;
    slot.set({ title, setTitle, docList, setDocList });
  }, [slot, title, setTitle, docList, setDocList]);
  useEffect(() => (slot ? () => slot.set(null) : undefined), [slot]);
}

const none = () => null;
const noSubscription = () => () => {};

/** What the account published, or null outside a session view or before it did. */
export function useDocumentArea(): DocumentAreaState | null {
  const slot = useContext(SlotContext);
  return useSyncExternalStore(slot ? slot.subscribe : noSubscription, slot ? slot.get : none, none);
}
