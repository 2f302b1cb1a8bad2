import type { ReactNode, RefObject } from 'react';

export type ReconnectPhase = 'idle' | 'waiting' | 'reconnecting' | 'failed';
export type RecMode = 'offline' | 'online';
export type VirtualMicTrafficStatus = 'active' | 'idle' | 'not_installed';

export interface AudioDevice {
  deviceId: string;
  label: string;
}

/** A language the pickers offer, by its own name. */
export interface LanguageChoice {
  name: string;
}

/** The bar's inputs; an absent callback hides its control. */
export interface ControlBarProps {
  isAudioRecording?: boolean;
  isDataChannelReady?: boolean;
  /** False while the open document's stored segments are not in: no Start (a Stop stays possible). */
  documentReady?: boolean;
  permissionsReady?: boolean;
  formattedElapsedTime?: string;
  recButtonFillRef?: RefObject<HTMLDivElement | null>;
  recButtonDesktopFillRef?: RefObject<HTMLDivElement | null>;
  base?: string;
  docNum?: string | null;
  onStartRecording?: () => void;
  onStopRecording?: () => void;
  onCreateNewDoc?: () => void;

  reconnectPhase?: ReconnectPhase;
  onReconnectRetry?: () => void;

  isMeetingMode?: boolean;
  onMeetingModeChange?: (on: boolean) => void;
  virtualMicInstalled?: boolean;
  selectedRecMode?: RecMode;
  onSelectRecMode?: (mode: RecMode) => void;

  inputLanguages?: readonly LanguageChoice[];
  outputLanguages?: readonly LanguageChoice[];
  selectedInputLang?: string;
  selectedOutputLang?: string;
  onSelectInputLang?: (name: string) => void;
  onSelectOutputLang?: (name: string) => void;
  onSwapLanguages?: () => void;

  enableTTS?: boolean;
  onToggleTTS?: (on: boolean) => void;
  isMicMuted?: boolean;
  onToggleMicMute?: () => void;
  isDesktopMuted?: boolean;
  onToggleDesktopMute?: () => void;
  micTtsEnabled?: boolean;
  onToggleMicTts?: (on: boolean) => void;
  desktopTtsEnabled?: boolean;
  onToggleDesktopTts?: (on: boolean) => void;

  audioDevices?: readonly AudioDevice[];
  selectedAudioDeviceId?: string;
  onAudioDeviceChange?: (deviceId: string) => void;
  onRefreshAudioDevices?: (quiet?: boolean) => unknown;
  isAudioDeviceLocked?: boolean;
  isAudioDevicesLoading?: boolean;
  micPermission?: string;
  virtualMicTrafficStatus?: VirtualMicTrafficStatus;

  /** The document area's title field, history and new-document controls. */
  documentControls?: ReactNode;

  onShareClick?: () => void;
  isCreatingShare?: boolean;
  onShareUnavailable?: () => void;
  onSettingsClick?: () => void;
  settingsBadge?: boolean;

  inline?: boolean;
}
