import type { CaptionAlign } from '@/lib/overlay/display-preferences';
import type { UserProfile } from '@/lib/auth/user-profile';
import type { MicDevice } from '@/lib/mic-selection/device-list';
import type { SpeakerGender } from './InterpretationChoices';
import type { SettingsSlots } from './settings-slots';
import type { InterpreterVoice } from './use-voice-preview';

/** What the session component hands the desktop settings panel: values and change callbacks. */
export interface OverlaySettingsPanelProps {
  isOpen: boolean;
  onClose: () => void;
  captionAlign: CaptionAlign;
  onCaptionAlignChange: (align: CaptionAlign) => void;
  zoomLevel: number;
  onZoomLevelChange: (level: number) => void;
  textFontSize: number;
  onTextFontSizeChange: (size: number) => void;
  windowOpacity: number;
  /** Given only outside fullscreen. */
  onWindowOpacityChange?: (opacity: number) => void;
  ttsVolume?: number;
  onTtsVolumeChange?: (volume: number) => void;
  audioDevices: readonly MicDevice[];
  selectedAudioDeviceId: string;
  onAudioDeviceChange: (deviceId: string) => void;
  onRefreshAudioDevices: () => Promise<void> | void;
  isAudioDeviceLocked: boolean;
  micPermission: string;
  isAudioDevicesLoading: boolean;
  webRtcBaseUrl: string;
  onWebRtcBaseUrlChange: (url: string) => void;
  isWebRtcBaseUrlLocked: boolean;
  virtualMicEnabled?: boolean;
  virtualMicInstalled: boolean;
  onVirtualMicEnabledChange?: (enabled: boolean) => void;
  isVirtualMicLocked: boolean;
  onVirtualMicReinstall?: () => Promise<void>;
  onVirtualMicUninstall?: () => Promise<void>;
  isMeetingMode: boolean;
  onMeetingModeChange: (meeting: boolean) => void;
  isModeChangeLocked: boolean;
  isFullscreenMode: boolean;
  onFullscreenModeChange: (on: boolean) => void;
  speakerGender: SpeakerGender;
  onSpeakerGenderChange: (gender: SpeakerGender) => void;
  interpreterVoice: InterpreterVoice;
  onInterpreterVoiceChange: (voice: InterpreterVoice) => void;
  enableDiarization: boolean;
  /** Only on the beta update channel. */
  onEnableDiarizationChange?: (on: boolean) => void;
  creditMinLeft?: number | null;
  creditTotalMin?: number | null;
  userData: UserProfile | null;
  supportUnreadCount?: number;
  onSupportUnreadChange?: (count: number) => void;
  /** The materials and support categories' content. */
  slots: SettingsSlots;
}
