import type { UserProfile } from '@/lib/auth/user-profile';
import { LAST_SETTINGS_KEY, readItem } from './overlay-storage';

/** What the overlay hands the main application component when it mounts it. */
export interface StartSettings {
  initialMode?: string;
  selectedInputLanguage?: string;
  selectedOutputLanguage?: string;
  initialEnableTTS?: boolean;
}

export interface LectureCaptionProps extends StartSettings {
  userData: UserProfile;
}

// Any of these keys makes the query the source; "rec" is read by the session itself.
const QUERY_SOURCE_KEYS = ['mode', 'rec', 'inputLang', 'outputLang'];

function nonEmptyText(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

function withoutUnset(settings: StartSettings): StartSettings {
  return Object.fromEntries(Object.entries(settings).filter(([, v]) => v !== undefined)) as StartSettings;
}

/** The start settings: from the query when it names any of its source keys, else from the last saved settings. */
export function readStartSettings(query: URLSearchParams): StartSettings {
  if (QUERY_SOURCE_KEYS.some((key) => query.has(key))) {
    return withoutUnset({
      initialMode: query.get('mode') ?? undefined,
      selectedInputLanguage: query.get('inputLang') ?? undefined,
      selectedOutputLanguage: query.get('outputLang') ?? undefined,
      initialEnableTTS: query.has('enableTTS') ? query.get('enableTTS') === 'true' : undefined,
    });
  }
  const text = readItem(LAST_SETTINGS_KEY);
  if (text === null) return {};
  try {
    const saved = JSON.parse(text) as Record<string, unknown>;
    return withoutUnset({
      initialMode: nonEmptyText(saved.mode),
      selectedInputLanguage: nonEmptyText(saved.inputLang),
      selectedOutputLanguage: nonEmptyText(saved.outputLang),
      initialEnableTTS: typeof saved.enableTTS === 'boolean' ? saved.enableTTS : undefined,
    });
  } catch (error) {
    console.error('Failed to load settings from localStorage:', error);
    return {};
  }
}
