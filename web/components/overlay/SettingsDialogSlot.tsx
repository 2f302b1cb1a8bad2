'use client';

import type { UserProfile } from '@/lib/auth/user-profile';
import { SettingsDialog } from '@/components/settings/SettingsDialog';

/**
 * Where the settings dialog mounts. The layout keeps its open state and opens it on
 * `lc-open-settings-modal`.
 */
export function SettingsDialogSlot(props: { open: boolean; onOpenChange: (open: boolean) => void; user?: UserProfile | null }) {
  return <SettingsDialog open={props.open} onOpenChange={props.onOpenChange} user={props.user ?? null} />;
}
