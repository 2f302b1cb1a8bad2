export { ControlBar } from './ControlBar';
export { MicVoiceLockDialog } from './MicVoiceLockDialog';
export type { AudioDevice, ControlBarProps, LanguageChoice, ReconnectPhase, RecMode, VirtualMicTrafficStatus } from './control-bar-props';
