import { ignoreError } from '@/lib/errors/ignore-error';
// The interpreter voice's volume (0-100): held in memory, stored under "lc_tts_volume" on every
// change; anything stored that is not such an integer gives 75.
export const TTS_VOLUME_KEY = 'lc_tts_volume';
export const DEFAULT_TTS_VOLUME = 75;

// Process-wide: the user's setting, read by the session and the settings panel alike.
let current: number | null = null;

function parseTtsVolume(text: string | null): number {
  const value = text === null ? NaN : Number(text);
  return Number.isInteger(value) && value >= 0 && value <= 100 && text!.trim() !== '' ? value : DEFAULT_TTS_VOLUME;
}

export function ttsVolume(): number {
  if (current !== null) return current;
  try {
    current = parseTtsVolume(window.localStorage.getItem(TTS_VOLUME_KEY));
  } catch {
    current = DEFAULT_TTS_VOLUME;
  }
  return current;
}

export function storeTtsVolume(percent: number): number {
  current = Math.min(100, Math.max(0, Math.round(percent)));
  try {
    window.localStorage.setItem(TTS_VOLUME_KEY, String(current));
  } catch (error) {
    ignoreError('storage refused: the value stays in memory', error);
  }
  return current;
}

/** Tests start from the stored value again. */
export function forgetTtsVolume(): void {
  current = null;
}
