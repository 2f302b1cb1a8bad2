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

/**
 * The bar's own inputs; an absent callback hides its control. What the session holds (recording,
 * settings, the selected microphone, the reconnection) the controls read from its provider.
 */
export interface ControlBarProps {
  permissionsReady?: boolean;
  recButtonFillRef?: RefObject<HTMLDivElement | null>;
  recButtonDesktopFillRef?: RefObject<HTMLDivElement | null>;
  base?: string;
  docNum?: string | null;
  onStartRecording?: () => void;
  onStopRecording?: () => void;
  onCreateNewDoc?: () => void;

  onReconnectRetry?: () => void;

  onMeetingModeChange?: (on: boolean) => void;
  virtualMicInstalled?: boolean;
  onSelectRecMode?: (mode: RecMode) => void;

  inputLanguages?: readonly LanguageChoice[];
  outputLanguages?: readonly LanguageChoice[];
  onSelectInputLang?: (name: string) => void;
  onSelectOutputLang?: (name: string) => void;
  onSwapLanguages?: () => void;

  onToggleTTS?: (on: boolean) => void;
  /** The switches that mute the microphone and the computer sound (the windowed shell's). */
  muteSwitches?: boolean;
  onToggleMicTts?: (on: boolean) => void;
  onToggleDesktopTts?: (on: boolean) => void;

  audioDevices?: readonly AudioDevice[];
  onAudioDeviceChange?: (deviceId: string) => void;
  onRefreshAudioDevices?: (quiet?: boolean) => unknown;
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
