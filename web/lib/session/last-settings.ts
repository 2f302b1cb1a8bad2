// The session settings under "lc_last_settings": read once at mount, merged over the stored
// object on every change (fields of others are kept).
import { LAST_SETTINGS_KEY } from '@/lib/overlay/overlay-storage';
import { DEFAULT_SETTINGS } from './session-store';
import type { SessionSettings } from './types';
import { ignoreError } from '@/lib/errors/ignore-error';

type Stored = Record<string, unknown>;

function readStored(storage: Storage): Stored {
  const text = storage.getItem(LAST_SETTINGS_KEY);
  if (text === null) return {};
  const value: unknown = JSON.parse(text);
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Stored) : {};
}

function pick<T>(value: unknown, valid: (v: unknown) => v is T): T | undefined {
  return valid(value) ? value : undefined;
}
const isBool = (v: unknown): v is boolean => typeof v === 'boolean';
const isText = (v: unknown): v is string => typeof v === 'string';
const isMode = (v: unknown): v is SessionSettings['mode'] => v === 'offline' || v === 'online';
const isRatio = (v: unknown): v is number => typeof v === 'number' && v > 0 && v < 1;
const isGender = (v: unknown): v is SessionSettings['speakerGender'] => v === 'male' || v === 'female' || v === 'unknown';
const isVoice = (v: unknown): v is SessionSettings['interpreterVoice'] => v === 'female' || v === 'male';

export interface MountInputs {
  initialMode?: string;
  /** The query key "mode". */
  queryMode?: string | null;
  initialEnableTTS?: boolean;
  selectedInputLanguage?: string;
  selectedOutputLanguage?: string;
  /** The stored microphone is used at mount only outside the desktop app. */
  useStoredDevice: boolean;
  defaultLanguages: { inputLang: string; outputLang: string };
}

/** The settings at mount; a stored object that does not parse is logged and left out. */
export function readLastSettings(inputs: MountInputs, storage: Storage | null = safeStorage()): SessionSettings {
  let stored: Stored = {};
  try {
    if (storage) stored = readStored(storage);
  } catch (error) {
    console.error('Failed to read stored settings:', error);
  }
  const mode = pick(inputs.initialMode, isMode) ?? pick(inputs.queryMode, isMode) ?? pick(stored.mode, isMode);
  return {
    ...DEFAULT_SETTINGS,
    mode: mode ?? DEFAULT_SETTINGS.mode,
    inputLang: inputs.selectedInputLanguage || pick(stored.inputLang, isText) || inputs.defaultLanguages.inputLang,
    outputLang: inputs.selectedOutputLanguage || pick(stored.outputLang, isText) || inputs.defaultLanguages.outputLang,
    enableTTS: inputs.initialEnableTTS ?? pick(stored.enableTTS, isBool) ?? DEFAULT_SETTINGS.enableTTS,
    desktopEnableTts: pick(stored.desktopEnableTts, isBool) ?? DEFAULT_SETTINGS.desktopEnableTts,
    audioDeviceId: inputs.useStoredDevice ? pick(stored.audioDeviceId, isText) ?? '' : '',
    isPushToTalkEnabled: pick(stored.isPushToTalkEnabled, isBool) ?? DEFAULT_SETTINGS.isPushToTalkEnabled,
    isFullscreenMode: pick(stored.isFullscreenMode, isBool) ?? DEFAULT_SETTINGS.isFullscreenMode,
    fullscreenSplitRatio: pick(stored.fullscreenSplitRatio, isRatio) ?? DEFAULT_SETTINGS.fullscreenSplitRatio,
    isMicMuted: pick(stored.isMicMuted, isBool) ?? DEFAULT_SETTINGS.isMicMuted,
    isDesktopMuted: pick(stored.isDesktopMuted, isBool) ?? DEFAULT_SETTINGS.isDesktopMuted,
    speakerGender: pick(stored.speakerGender, isGender) ?? DEFAULT_SETTINGS.speakerGender,
    interpreterVoice: pick(stored.interpreterVoice, isVoice) ?? DEFAULT_SETTINGS.interpreterVoice,
    enableDiarization: pick(stored.enableDiarization, isBool) ?? DEFAULT_SETTINGS.enableDiarization,
  };
}

/** Writes the settings over the stored object, keeping its other fields. */
export function writeLastSettings(settings: SessionSettings, storage: Storage | null = safeStorage()): void {
  if (!storage) return;
  try {
    let stored: Stored = {};
    try {
      stored = readStored(storage);
    } catch (error) {
      ignoreError('an unreadable object is replaced', error);
    }
    storage.setItem(LAST_SETTINGS_KEY, JSON.stringify({ ...stored, ...settings }));
  } catch (error) {
    console.error('Failed to save settings to localStorage:', error);
  }
}

function safeStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}
