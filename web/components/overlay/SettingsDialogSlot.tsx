'use client';

/**
 * Where the settings panel mounts; it renders nothing until the settings panel exists. The
 * layout keeps its open state and opens it on `lc-open-settings-modal`.
 */
export function SettingsDialogSlot(_props: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return null;
}
