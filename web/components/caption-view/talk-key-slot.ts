'use client';

// The talk key lives with the control bar; the caption panel's hint line only asks whether it
// is held. The session view hands the bar a slot that the bar's talk key fills.
import { createContext, useContext, useEffect } from 'react';

export interface HeldKey {
  isHeld(): boolean;
}

export interface TalkKeySlot {
  current: HeldKey | null;
}

export const TalkKeySlotContext = createContext<TalkKeySlot | null>(null);

/** Puts the bar's talk key into the slot of the session view around it, if there is one. */
export function usePublishTalkKey(key: HeldKey): void {
  const slot = useContext(TalkKeySlotContext);
  useEffect(() => {
    if (!slot) return;
    slot.current = key;
    return () => {
      if (slot.current === key) slot.current = null;
    };
  }, [slot, key]);
}
