import { ignoreError } from '@/lib/errors/ignore-error';
// What the settings panel keeps across openings and restarts: the last category, and whether the
// first-run interpreter setup was confirmed. A refusing storage leaves the defaults.

export const SETTINGS_VIEW_KEY = 'lc-overlay-settings-view';
export const SPEAKER_SETUP_DONE_KEY = 'lc_speaker_setup_done';

export const SETTINGS_CATEGORIES = [
  { id: 'profile', label: 'ovCatProfile' },
  { id: 'plan', label: 'ovCatPlan' },
  { id: 'display', label: 'ovCatDisplay' },
  { id: 'audio', label: 'ovCatAudio' },
  { id: 'interpretation', label: 'ovCatInterpretation' },
  { id: 'preferences', label: 'ovCatPreferences' },
  { id: 'materials', label: 'ovCatMaterials' },
  { id: 'help', label: 'ovCatHelp' },
  { id: 'about', label: 'ovCatAbout' },
  { id: 'support', label: 'ovCatSupport' },
] as const;

export type SettingsCategory = (typeof SETTINGS_CATEGORIES)[number]['id'];
/** A category, or the password change reached from the profile (never stored). */
export type SettingsView = SettingsCategory | 'change-password';

export function isSettingsCategory(value: unknown): value is SettingsCategory {
  return SETTINGS_CATEGORIES.some((c) => c.id === value);
}

export function readSettingsView(): SettingsCategory {
  try {
    const stored = window.localStorage.getItem(SETTINGS_VIEW_KEY);
    return isSettingsCategory(stored) ? stored : 'profile';
  } catch {
    return 'profile';
  }
}

export function writeSettingsView(view: SettingsView): void {
  if (view === 'change-password') return;
  try {
    window.localStorage.setItem(SETTINGS_VIEW_KEY, view);
  } catch (error) {
    ignoreError('storage refused: the category stays in memory', error);
  }
}

export function speakerSetupDone(): boolean {
  try {
    return window.localStorage.getItem(SPEAKER_SETUP_DONE_KEY) !== null;
  } catch {
    // Unreadable storage: asking again would repeat on every start, so take it as answered.
    return true;
  }
}

export function markSpeakerSetupDone(): void {
  try {
    window.localStorage.setItem(SPEAKER_SETUP_DONE_KEY, '1');
  } catch (error) {
    ignoreError('storage refused: the dialog closes all the same', error);
  }
}
