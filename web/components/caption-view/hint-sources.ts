// What the hint line shows during a recording, worked out from the microphone's level events:
// the push-to-talk reminder for someone who speaks without holding the talk key, and the
// warning for a muted or silent microphone. Plain timers, no React.

/** A level at or above this counts as speaking. */
export const SPEAKING_LEVEL = 0.02;
/** Speaking this long without the key brings the reminder. */
export const PTT_HINT_DELAY_MS = 400;
export const PTT_HINT_SHOWN_MS = 2500;
/** No second reminder within this time of the last. */
export const PTT_HINT_GAP_MS = 4000;
/** Silent levels this long in a row mean the chosen microphone hears nothing. */
export const MIC_SILENCE_MS = 2500;

export interface HintClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const realClock: HintClock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export interface PttHint {
  /** One level event; `listening` is: recording, push-to-talk on, and the talk key not held. */
  level(value: unknown, listening: boolean): void;
  /** A new recording connected: the reminder starts over. */
  reset(): void;
  dispose(): void;
}

export function createPttHint(clock: HintClock, onShownChange: (shown: boolean) => void): PttHint {
  let speakingSince: number | null = null;
  let lastShownAt: number | null = null;
  let hideTimer: unknown = null;

  const hide = () => {
    if (hideTimer === null) return;
    clock.clearTimeout(hideTimer);
    hideTimer = null;
    onShownChange(false);
  };

  return {
    level(value, listening) {
      if (!listening || typeof value !== 'number' || !(value >= SPEAKING_LEVEL)) {
        speakingSince = null;
        return;
      }
      const now = clock.now();
      speakingSince ??= now;
      if (now - speakingSince < PTT_HINT_DELAY_MS) return;
      if (lastShownAt !== null && now - lastShownAt < PTT_HINT_GAP_MS) return;
      lastShownAt = now;
      if (hideTimer !== null) clock.clearTimeout(hideTimer);
      hideTimer = clock.setTimeout(() => {
        hideTimer = null;
        onShownChange(false);
      }, PTT_HINT_SHOWN_MS);
      onShownChange(true);
    },
    reset() {
      speakingSince = null;
      lastShownAt = null;
      hide();
    },
    dispose() {
      if (hideTimer !== null) clock.clearTimeout(hideTimer);
      hideTimer = null;
    },
  };
}

export type MicWarningKind = 'mute' | 'select';

export interface MicWarning {
  /** Recording, the mute switch or the chosen microphone changed. */
  update(state: { recording: boolean; muted: boolean }): void;
  level(value: unknown): void;
  /** The close button: hidden until the warning's kind changes. */
  dismiss(): void;
  dispose(): void;
}

/** `onChange` receives the warning to show, or null. */
export function createMicWarning(clock: HintClock, onChange: (shown: MicWarningKind | null) => void): MicWarning {
  let kind: MicWarningKind | null = null;
  let dismissed: MicWarningKind | null = null;
  let listening = false;
  let silenceTimer: unknown = null;

  const publish = () => onChange(kind !== null && kind !== dismissed ? kind : null);
  const setKind = (next: MicWarningKind | null) => {
    if (next === kind) return;
    kind = next;
    dismissed = null;
    publish();
  };
  const stopSilenceTimer = () => {
    if (silenceTimer !== null) clock.clearTimeout(silenceTimer);
    silenceTimer = null;
  };

  return {
    update({ recording, muted }) {
      stopSilenceTimer();
      listening = recording && !muted;
      setKind(!recording ? null : muted ? 'mute' : null);
    },
    level(value) {
      if (!listening || typeof value !== 'number' || Number.isNaN(value)) return;
      if (value > 0) {
        stopSilenceTimer();
        setKind(null);
      } else if (silenceTimer === null && kind === null) {
        silenceTimer = clock.setTimeout(() => {
          silenceTimer = null;
          if (listening) setKind('select');
        }, MIC_SILENCE_MS);
      }
    },
    dismiss() {
      if (kind === null) return;
      dismissed = kind;
      publish();
    },
    dispose: stopSilenceTimer,
  };
}
