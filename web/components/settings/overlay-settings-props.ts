import type { UserProfile } from '@/lib/auth/user-profile';
import type { MicDevice } from '@/lib/mic-selection/device-list';
import type { SettingsSlots } from './settings-slots';

/**
 * What the session component hands the desktop settings panel: its own values and callbacks. The
 * session's state and settings, and the caption view's display preferences, the panel reads from
 * the providers it sits under.
 */
export interface OverlaySettingsPanelProps {
  isOpen: boolean;
  onClose: () => void;
  ttsVolume?: number;
  onTtsVolumeChange?: (volume: number) => void;
  audioDevices: readonly MicDevice[];
  onAudioDeviceChange: (deviceId: string) => void;
  onRefreshAudioDevices: () => Promise<void> | void;
  isAudioDeviceLocked: boolean;
  micPermission: string;
  isAudioDevicesLoading: boolean;
  virtualMicEnabled?: boolean;
  virtualMicInstalled: boolean;
  onVirtualMicEnabledChange?: (enabled: boolean) => void;
  onVirtualMicReinstall?: () => Promise<void>;
  onVirtualMicUninstall?: () => Promise<void>;
  onMeetingModeChange: (meeting: boolean) => void;
  creditMinLeft?: number | null;
  creditTotalMin?: number | null;
  userData: UserProfile | null;
  supportUnreadCount?: number;
  onSupportUnreadChange?: (count: number) => void;
  /** The materials and support categories' content. */
  slots: SettingsSlots;
}
