'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { chooseLanguage, initialLanguages, swapLanguages, type LanguagePair } from './languages';
import { acceptedModeChange, effectiveMicVoice, micVoiceChange, mustTurnModeOff } from './mode-rules';
import { persistSettings, readInterpretationSettings, type CaptureMode, type InterpretationSettings } from './stored-settings';

export const VMIC_INSTALLED_EVENT = 'lc-vmic-installed-changed';
const MODE_PERSIST_FAILURE = '[PTT] Failed to persist setting:';

export interface InterpretationOptions {
  isRecording: boolean;
  /** The virtual microphone is installed; undefined while unknown. */
  virtualMicInstalled: boolean | undefined;
  /** The desktop app's first install check has answered (never true outside the desktop app). */
  installCheckFinished: boolean;
  selectedInputLanguage?: string;
  selectedOutputLanguage?: string;
  initialMode?: string;
  initialEnableTTS?: boolean;
  /** Live setting changes of the running microphone and computer-sound sessions. */
  updateMicSettings: (body: { enableTTS: boolean }) => Promise<boolean>;
  updateDesktopSettings: (body: { enableTTS: boolean }) => Promise<boolean>;
}

function initialState(options: InterpretationOptions): InterpretationSettings & LanguagePair {
  const stored = readInterpretationSettings();
  const languages = initialLanguages(
    { input: [options.selectedInputLanguage, stored.inputLang], output: [options.selectedOutputLanguage, stored.outputLang] },
    typeof navigator === 'undefined' ? undefined : navigator.language,
  );
  const mode: CaptureMode = options.initialMode === 'online' || options.initialMode === 'offline' ? options.initialMode : stored.mode;
  return { ...stored, ...languages, mode, enableTTS: options.initialEnableTTS ?? stored.enableTTS };
}

/** The interpretation mode, the interpreter voices, the languages and the capture mode, with their rules. */
export function useInterpretation(options: InterpretationOptions) {
  const [state, setState] = useState(() => initialState(options));
  const [micVoiceLockOpen, setMicVoiceLockOpen] = useState(false);
  const latest = useRef(options);
  latest.current = options;
  const current = useRef(state);
  current.current = state;

  const setMode = useCallback((on: boolean) => {
    setState((s) => ({ ...s, isPushToTalkEnabled: on }));
    persistSettings({ isPushToTalkEnabled: on }, MODE_PERSIST_FAILURE);
  }, []);

  const onMeetingModeChange = useCallback((requested: boolean) => {
    const { isRecording, virtualMicInstalled } = latest.current;
    const accepted = acceptedModeChange(requested, { isPushToTalkEnabled: current.current.isPushToTalkEnabled, isRecording, virtualMicInstalled });
    if (accepted !== null) setMode(accepted);
  }, [setMode]);

  const { isPushToTalkEnabled } = state;
  const { installCheckFinished, virtualMicInstalled } = options;
  useEffect(() => {
    if (mustTurnModeOff({ isPushToTalkEnabled, installCheckFinished, virtualMicInstalled })) setMode(false);
  }, [isPushToTalkEnabled, installCheckFinished, virtualMicInstalled, setMode]);

  useEffect(() => {
    const onInstalled = (e: Event) => {
      const detail = (e as CustomEvent<{ installed?: unknown } | null>).detail;
      if (detail?.installed === true && !current.current.isPushToTalkEnabled) setMode(true);
    };
    window.addEventListener(VMIC_INSTALLED_EVENT, onInstalled);
    return () => window.removeEventListener(VMIC_INSTALLED_EVENT, onInstalled);
  }, [setMode]);

  const setEnableTTS = useCallback((enableTTS: boolean) => {
    setState((s) => ({ ...s, enableTTS }));
    persistSettings({ enableTTS });
    if (latest.current.isRecording) void latest.current.updateMicSettings({ enableTTS });
  }, []);

  /** The microphone voice switch of the desktop layout and the settings: locked in Meeting Record Mode. */
  const onToggleMicTts = useCallback((requested: boolean) => {
    const change = micVoiceChange(requested, current.current.isPushToTalkEnabled);
    if (change === 'locked') setMicVoiceLockOpen(true);
    else setEnableTTS(change.enableTTS);
  }, [setEnableTTS]);

  const onToggleDesktopTts = useCallback((desktopEnableTts: boolean) => {
    setState((s) => ({ ...s, desktopEnableTts }));
    persistSettings({ desktopEnableTts });
    if (latest.current.isRecording) void latest.current.updateDesktopSettings({ enableTTS: desktopEnableTts });
  }, []);

  const setLanguages = useCallback((next: LanguagePair) => {
    if (latest.current.isRecording) return; // a running recording keeps the languages it subscribed with
    setState((s) => ({ ...s, ...next }));
    persistSettings({ inputLang: next.input, outputLang: next.output });
  }, []);
  const pair = (): LanguagePair => ({ input: current.current.input, output: current.current.output });
  const onSelectInputLang = useCallback((name: string) => setLanguages(chooseLanguage(pair(), 'input', name)), [setLanguages]);
  const onSelectOutputLang = useCallback((name: string) => setLanguages(chooseLanguage(pair(), 'output', name)), [setLanguages]);
  const onSwapLanguages = useCallback(() => setLanguages(swapLanguages(pair())), [setLanguages]);
  /** Reopening a document brings its languages back. */
  const restoreLanguages = useCallback((next: LanguagePair) => setLanguages(next), [setLanguages]);

  const onSelectRecMode = useCallback((mode: CaptureMode) => {
    if (latest.current.isRecording) return;
    setState((s) => ({ ...s, mode }));
    persistSettings({ mode });
  }, []);

  return {
    isPushToTalkEnabled: state.isPushToTalkEnabled,
    enableTTS: state.enableTTS,
    /** What the bar, the settings and the subscribe request show and send. */
    micTtsEnabled: effectiveMicVoice(state.isPushToTalkEnabled, state.enableTTS),
    desktopTtsEnabled: state.desktopEnableTts,
    inputLang: state.input,
    outputLang: state.output,
    mode: state.mode,
    onMeetingModeChange,
    onToggleMicTts,
    /** The plain voice switch (browser, fullscreen): sets the voice without the lock. */
    onToggleTTS: setEnableTTS,
    onToggleDesktopTts,
    onSelectInputLang,
    onSelectOutputLang,
    onSwapLanguages,
    restoreLanguages,
    onSelectRecMode,
    micVoiceLockOpen,
    closeMicVoiceLock: useCallback(() => setMicVoiceLockOpen(false), []),
  };
}

export type Interpretation = ReturnType<typeof useInterpretation>;
