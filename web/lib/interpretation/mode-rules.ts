// When the interpretation mode may change. Meeting Interpretation Mode (push-to-talk on) sends
// the interpreter voice into the meeting through the virtual microphone, so it needs one.

export interface ModeContext {
  isPushToTalkEnabled: boolean;
  isRecording: boolean;
  /** Whether the virtual microphone is installed; undefined while unknown. */
  virtualMicInstalled: boolean | undefined;
}

/** The user's switch: the new value, or null when the request is ignored. */
export function acceptedModeChange(requested: boolean, context: ModeContext): boolean | null {
  if (context.isRecording || requested === context.isPushToTalkEnabled) return null;
  if (requested && context.virtualMicInstalled !== true) return null;
  return requested;
}

/** Once the install check has found no virtual microphone, a mode that is on must go off. */
export function mustTurnModeOff(context: { isPushToTalkEnabled: boolean; installCheckFinished: boolean; virtualMicInstalled: boolean | undefined }): boolean {
  return context.isPushToTalkEnabled && context.installCheckFinished && context.virtualMicInstalled === false;
}

/** The microphone interpreter voice only speaks in Meeting Interpretation Mode. */
export function effectiveMicVoice(isPushToTalkEnabled: boolean, enableTTS: boolean): boolean {
  return isPushToTalkEnabled && enableTTS;
}

/** Turning the microphone voice on in Meeting Record Mode is refused with the lock dialog. */
export function micVoiceChange(requested: boolean, isPushToTalkEnabled: boolean): { enableTTS: boolean } | 'locked' {
  return requested && !isPushToTalkEnabled ? 'locked' : { enableTTS: requested };
}
