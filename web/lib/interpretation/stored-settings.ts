// The interpretation choices kept in the session's settings record. Every write merges into the
// stored object, so the other fields it holds are kept.
import { LAST_SETTINGS_KEY } from '@/lib/overlay/overlay-storage';

export type CaptureMode = 'offline' | 'online';

export interface InterpretationSettings {
  isPushToTalkEnabled: boolean;
  enableTTS: boolean;
  desktopEnableTts: boolean;
  inputLang?: string;
  outputLang?: string;
  mode: CaptureMode;
}

export const defaultInterpretationSettings: InterpretationSettings = {
  isPushToTalkEnabled: true,
  enableTTS: true,
  desktopEnableTts: false,
  mode: 'offline',
};

function readRecord(): Record<string, unknown> {
  const text = window.localStorage.getItem(LAST_SETTINGS_KEY);
  if (text === null) return {};
  const value: unknown = JSON.parse(text);
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** The stored choices over the defaults; a field of the wrong type keeps its default. */
export function readInterpretationSettings(): InterpretationSettings {
  let saved: Record<string, unknown> = {};
  try {
    saved = readRecord();
  } catch (error) {
    console.error('Failed to read stored settings:', error);
  }
  const flag = (key: keyof InterpretationSettings, fallback: boolean) =>
    typeof saved[key] === 'boolean' ? (saved[key] as boolean) : fallback;
  const text = (key: string) => (typeof saved[key] === 'string' ? (saved[key] as string) : undefined);
  const d = defaultInterpretationSettings;
  return {
    isPushToTalkEnabled: flag('isPushToTalkEnabled', d.isPushToTalkEnabled),
    enableTTS: flag('enableTTS', d.enableTTS),
    desktopEnableTts: flag('desktopEnableTts', d.desktopEnableTts),
    inputLang: text('inputLang'),
    outputLang: text('outputLang'),
    mode: saved.mode === 'online' ? 'online' : 'offline',
  };
}

/** Writes the fields over the stored object; a failure is logged under `failureLog` and the values in memory stay. */
export function persistSettings(fields: Partial<InterpretationSettings>, failureLog = 'Failed to save settings to localStorage:'): void {
  try {
    let saved: Record<string, unknown> = {};
    try {
      saved = readRecord();
    } catch {
      // an unreadable record is replaced
    }
    window.localStorage.setItem(LAST_SETTINGS_KEY, JSON.stringify({ ...saved, ...fields }));
  } catch (error) {
    console.error(failureLog, error);
  }
}
