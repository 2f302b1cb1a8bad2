'use client';

// The categories whose content lives with its own feature: the reference materials and the
// support desk.
import { MaterialsSettingsList } from '@/components/materials/MaterialsSettingsList';
import { SupportPanel } from '@/components/support/SupportPanel';
import { DESKTOP_MATERIALS_LOG, useMaterials } from '@/lib/materials';
import { useSession } from '@/lib/session';
import { useSupportUnread } from '@/lib/support/use-support-unread';
import type { SettingsSlots, SupportSlotProps } from './settings-slots';
import { useSettingsUser } from './settings-user-context';

export function MaterialsCategory() {
  const materials = useMaterials(DESKTOP_MATERIALS_LOG);
  const { state } = useSession();
  return <MaterialsSettingsList materials={materials} isRecording={state.isAudioRecording} />;
}

// Reading or answering an inquiry asks for the unread count again, so both dots follow at once.
export function SupportCategory(_props: SupportSlotProps) {
  const user = useSettingsUser();
  const unread = useSupportUnread();
  return <SupportPanel userData={user} onUnreadChange={unread.refresh} />;
}

export const sessionSettingsSlots: SettingsSlots = { materials: MaterialsCategory, support: SupportCategory };
