// The categories whose content comes from elsewhere (the materials list, the support panel): the
// panel's owner hands their components in.
import type { ComponentType } from 'react';

export interface SupportSlotProps {
  /** The unread count changed (the category's red dot follows it). */
  onUnreadChange?: (count: number) => void;
}

export interface SettingsSlots {
  materials: ComponentType;
  support: ComponentType<SupportSlotProps>;
}
