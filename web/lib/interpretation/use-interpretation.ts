'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { chooseLanguage, initialLanguages, swapLanguages, type LanguagePair } from './languages';
import { acceptedModeChange, effectiveMicVoice, micVoiceChange, mustTurnModeOff } from './mode-rules';
import { VMIC_INSTALLED_EVENT } from '@/lib/devices/virtual-mic-state';

export { VMIC_INSTALLED_EVENT };

export type CaptureMode = 'offline' | 'online';

/** The interpretation choices among the session settings (kept and stored by their owner). */
export interface InterpretationSettings {
  isPushToTalkEnabled: boolean;
  enableTTS: boolean;
  desktopEnableTts: boolean;
  inputLang: string;
  outputLang: string;
  mode: CaptureMode;
}

export interface InterpretationOptions {
  settings: InterpretationSettings;
  /** Changes (and stores) some of the settings. */
  update: (change: Partial<InterpretationSettings>) => void;
  isRecording: boolean;
  /** The virtual microphone is installed; undefined while unknown. */
  virtualMicInstalled: boolean | undefined;
  /** The desktop app's first install check has answered (never true outside the desktop app). */
  installCheckFinished: boolean;
  /** Live setting changes of the running microphone and computer-sound sessions. */
  updateMicSettings: (body: { enableTTS: boolean }) => Promise<boolean>;
  updateDesktopSettings: (body: { enableTTS: boolean }) => Promise<boolean>;
}

/** The mode switch, the interpreter voices, the languages and the capture mode, with their rules. */
export function useInterpretation(options: InterpretationOptions) {
  const [micVoiceLockOpen, setMicVoiceLockOpen] = useState(false);
  const latest = useRef(options);
  latest.current = options;
  const { settings } = options;

  // Names outside the table (an old stored value, a foreign query) give way to the defaults.
  useEffect(() => {
    const { inputLang, outputLang } = latest.current.settings;
    const valid = initialLanguages({ input: [inputLang], output: [outputLang] }, typeof navigator === 'undefined' ? undefined : navigator.language);
    if (valid.input !== inputLang || valid.output !== outputLang) latest.current.update({ inputLang: valid.input, outputLang: valid.output });
  }, []);

  const onMeetingModeChange = useCallback((requested: boolean) => {
    const { isRecording, virtualMicInstalled, settings: s, update } = latest.current;
    const accepted = acceptedModeChange(requested, { isPushToTalkEnabled: s.isPushToTalkEnabled, isRecording, virtualMicInstalled });
    if (accepted !== null) update({ isPushToTalkEnabled: accepted });
  }, []);

  const { isPushToTalkEnabled } = settings;
  const { installCheckFinished, virtualMicInstalled } = options;
  useEffect(() => {
    if (mustTurnModeOff({ isPushToTalkEnabled, installCheckFinished, virtualMicInstalled })) latest.current.update({ isPushToTalkEnabled: false });
  }, [isPushToTalkEnabled, installCheckFinished, virtualMicInstalled]);

  useEffect(() => {
    const onInstalled = (e: Event) => {
      const detail = (e as CustomEvent<{ installed?: unknown } | null>).detail;
      if (detail?.installed === true && !latest.current.settings.isPushToTalkEnabled) latest.current.update({ isPushToTalkEnabled: true });
    };
    window.addEventListener(VMIC_INSTALLED_EVENT, onInstalled);
    return () => window.removeEventListener(VMIC_INSTALLED_EVENT, onInstalled);
  }, []);

  const setEnableTTS = useCallback((enableTTS: boolean) => {
    latest.current.update({ enableTTS });
    if (latest.current.isRecording) void latest.current.updateMicSettings({ enableTTS });
  }, []);

  /** The microphone voice switch of the desktop layout and the settings: locked in Meeting Record Mode. */
  const onToggleMicTts = useCallback((requested: boolean) => {
    const change = micVoiceChange(requested, latest.current.settings.isPushToTalkEnabled);
    if (change === 'locked') setMicVoiceLockOpen(true);
    else setEnableTTS(change.enableTTS);
  }, [setEnableTTS]);

  const onToggleDesktopTts = useCallback((desktopEnableTts: boolean) => {
    latest.current.update({ desktopEnableTts });
    if (latest.current.isRecording) void latest.current.updateDesktopSettings({ enableTTS: desktopEnableTts });
  }, []);

  const changeLanguages = useCallback((next: (pair: LanguagePair) => LanguagePair) => {
    const { isRecording, settings: s, update } = latest.current;
    if (isRecording) return; // a running recording keeps the languages it subscribed with
    const pair = next({ input: s.inputLang, output: s.outputLang });
    update({ inputLang: pair.input, outputLang: pair.output });
  }, []);

  const onSelectRecMode = useCallback((mode: CaptureMode) => {
    if (!latest.current.isRecording) latest.current.update({ mode });
  }, []);

  return {
    /** What the bar, the settings and the subscribe request show and send. */
    micTtsEnabled: effectiveMicVoice(settings.isPushToTalkEnabled, settings.enableTTS),
    onMeetingModeChange,
    onToggleMicTts,
    /** The plain voice switch (browser, fullscreen): sets the voice without the lock. */
    onToggleTTS: setEnableTTS,
    onToggleDesktopTts,
    onSelectInputLang: useCallback((name: string) => changeLanguages((p) => chooseLanguage(p, 'input', name)), [changeLanguages]),
    onSelectOutputLang: useCallback((name: string) => changeLanguages((p) => chooseLanguage(p, 'output', name)), [changeLanguages]),
    onSwapLanguages: useCallback(() => changeLanguages(swapLanguages), [changeLanguages]),
    onSelectRecMode,
    micVoiceLockOpen,
    closeMicVoiceLock: useCallback(() => setMicVoiceLockOpen(false), []),
  };
}

export type Interpretation = ReturnType<typeof useInterpretation>;
