// The categories whose content comes from elsewhere (the materials list, the support panel)
// register their component here; until one does, the category shows its heading only.
import type { ComponentType } from 'react';

export interface SupportSlotProps {
  /** The unread count changed (the category's red dot follows it). */
  onUnreadChange?: (count: number) => void;
}

export interface SettingsSlots {
  materials: ComponentType | null;
  support: ComponentType<SupportSlotProps> | null;
}

export const settingsSlots: SettingsSlots = { materials: null, support: null };

/** Plugs a component into a category; answers the function that takes it out again. */
export function registerSettingsSlot<K extends keyof SettingsSlots>(slot: K, component: NonNullable<SettingsSlots[K]>): () => void {
  settingsSlots[slot] = component as SettingsSlots[K];
  return () => {
    if (settingsSlots[slot] === component) settingsSlots[slot] = null;
  };
}
