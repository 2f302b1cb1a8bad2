import { act, cleanup, renderHook } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useInterpretation, type InterpretationOptions, type InterpretationSettings } from './use-interpretation';

const SETTINGS: InterpretationSettings = {
  isPushToTalkEnabled: true, enableTTS: true, desktopEnableTts: false, inputLang: 'English', outputLang: '한국어', mode: 'offline',
};
type Context = Omit<InterpretationOptions, 'settings' | 'update' | 'updateMicSettings' | 'updateDesktopSettings'>;

function mount(initial: Partial<InterpretationSettings> = {}, context: Partial<Context> = {}) {
  const mic: unknown[] = [];
  const desktop: unknown[] = [];
  const updates: Array<Partial<InterpretationSettings>> = [];
  const hook = renderHook((props: Partial<Context>) => {
    const [settings, setSettings] = useState({ ...SETTINGS, ...initial });
    const interpretation = useInterpretation({
      settings,
      update: (change) => { updates.push(change); setSettings((s) => ({ ...s, ...change })); },
      isRecording: false, virtualMicInstalled: true, installCheckFinished: false,
      updateMicSettings: async (b) => (mic.push(b), true),
      updateDesktopSettings: async (b) => (desktop.push(b), true),
      ...context, ...props,
    });
    return { settings, ...interpretation };
  }, { initialProps: {} });
  return { hook, mic, desktop, updates, result: () => hook.result.current };
}

afterEach(cleanup);

describe('the interpretation mode', () => {
  it('Meeting Interpretation Mode without the virtual microphone is refused, and an "on" turns off once the check finds none', () => {
    const { hook, result } = mount({ isPushToTalkEnabled: true }, { virtualMicInstalled: false });
    expect(result().settings.isPushToTalkEnabled).toBe(true); // the check has not answered yet
    hook.rerender({ virtualMicInstalled: false, installCheckFinished: true });
    expect(result().settings.isPushToTalkEnabled).toBe(false);
    act(() => result().onMeetingModeChange(true));
    expect(result().settings.isPushToTalkEnabled).toBe(false);
  });

  it('switches with the virtual microphone, but never while recording', () => {
    const { hook, result, updates } = mount({ isPushToTalkEnabled: false });
    act(() => result().onMeetingModeChange(true));
    hook.rerender({ isRecording: true });
    act(() => result().onMeetingModeChange(false));
    expect(updates).toEqual([{ isPushToTalkEnabled: true }]);
  });

  it('a fresh installation of the virtual microphone switches Meeting Interpretation Mode on', () => {
    const { result } = mount({ isPushToTalkEnabled: false }, { virtualMicInstalled: false });
    act(() => { window.dispatchEvent(new CustomEvent('lc-vmic-installed-changed', { detail: { installed: false } })); });
    expect(result().settings.isPushToTalkEnabled).toBe(false);
    act(() => { window.dispatchEvent(new CustomEvent('lc-vmic-installed-changed', { detail: { installed: true } })); });
    expect(result().settings.isPushToTalkEnabled).toBe(true);
  });
});

describe('the interpreter voices', () => {
  it('turning the microphone voice on in Meeting Record Mode opens the lock dialog and changes nothing', () => {
    const { result, mic, updates } = mount({ isPushToTalkEnabled: false, enableTTS: false }, { isRecording: true });
    act(() => result().onToggleMicTts(true));
    expect([result().micVoiceLockOpen, updates, mic]).toEqual([true, [], []]);
    act(() => result().closeMicVoiceLock());
    expect(result().micVoiceLockOpen).toBe(false);
  });

  it('voice changes while recording reach the running sessions; none before', () => {
    const { hook, result, mic, desktop } = mount();
    act(() => result().onToggleMicTts(false));
    hook.rerender({ isRecording: true });
    act(() => result().onToggleMicTts(true));
    act(() => result().onToggleDesktopTts(true));
    act(() => result().onToggleTTS(false));
    expect(mic).toEqual([{ enableTTS: true }, { enableTTS: false }]);
    expect(desktop).toEqual([{ enableTTS: true }]);
    expect([result().settings.enableTTS, result().settings.desktopEnableTts]).toEqual([false, true]);
  });

  it('the effective microphone voice follows the mode', () => {
    const { result } = mount();
    expect(result().micTtsEnabled).toBe(true);
    act(() => result().onMeetingModeChange(false));
    expect([result().settings.enableTTS, result().micTtsEnabled]).toEqual([true, false]);
  });
});

describe('the languages', () => {
  it('choosing the input as output swaps, and nothing changes while recording', () => {
    const { hook, result } = mount();
    act(() => result().onSelectOutputLang('English'));
    expect([result().settings.inputLang, result().settings.outputLang]).toEqual(['한국어', 'English']);
    hook.rerender({ isRecording: true });
    act(() => result().onSwapLanguages());
    act(() => result().onSelectRecMode('online'));
    expect([result().settings.inputLang, result().settings.outputLang, result().settings.mode]).toEqual(['한국어', 'English', 'offline']);
  });

  it('a name outside the table at mount gives way to the browser default', () => {
    vi.spyOn(window.navigator, 'language', 'get').mockReturnValue('pt-BR');
    const { result } = mount({ inputLang: 'Klingon', outputLang: '日本語' });
    expect([result().settings.inputLang, result().settings.outputLang]).toEqual(['Português', '日本語']);
  });
});
