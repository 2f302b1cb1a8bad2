import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useInterpretation, type InterpretationOptions } from './use-interpretation';

const stored = () => JSON.parse(localStorage.getItem('lc_last_settings') ?? '{}') as Record<string, unknown>;

function mount(overrides: Partial<InterpretationOptions> = {}) {
  const mic: unknown[] = [];
  const desktop: unknown[] = [];
  const base: InterpretationOptions = {
    isRecording: false,
    virtualMicInstalled: true,
    installCheckFinished: false,
    updateMicSettings: async (b) => (mic.push(b), true),
    updateDesktopSettings: async (b) => (desktop.push(b), true),
    ...overrides,
  };
  const hook = renderHook((props: Partial<InterpretationOptions>) => useInterpretation({ ...base, ...props }), { initialProps: {} });
  return { hook, mic, desktop, result: () => hook.result.current };
}

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('the interpretation mode', () => {
  it('starts from the stored settings, keeping the record\'s other fields when it changes', () => {
    localStorage.setItem('lc_last_settings', JSON.stringify({ isPushToTalkEnabled: false, speakerGender: 'male', inputLang: 'Deutsch', outputLang: '日本語' }));
    const { result } = mount();
    expect([result().isPushToTalkEnabled, result().inputLang, result().outputLang]).toEqual([false, 'Deutsch', '日本語']);
    act(() => result().onMeetingModeChange(true));
    expect(result().isPushToTalkEnabled).toBe(true);
    expect(stored()).toEqual({ isPushToTalkEnabled: true, speakerGender: 'male', inputLang: 'Deutsch', outputLang: '日本語' });
  });

  it('Meeting Interpretation Mode without the virtual microphone is refused, and a stored "on" turns off once the check finds none', () => {
    localStorage.setItem('lc_last_settings', JSON.stringify({ isPushToTalkEnabled: true }));
    const { hook, result } = mount({ virtualMicInstalled: false });
    expect(result().isPushToTalkEnabled).toBe(true); // the check has not answered yet
    hook.rerender({ virtualMicInstalled: false, installCheckFinished: true });
    expect(result().isPushToTalkEnabled).toBe(false);
    expect(stored().isPushToTalkEnabled).toBe(false);
    act(() => result().onMeetingModeChange(true));
    expect(result().isPushToTalkEnabled).toBe(false);
  });

  it('a fresh installation of the virtual microphone switches Meeting Interpretation Mode on', () => {
    localStorage.setItem('lc_last_settings', JSON.stringify({ isPushToTalkEnabled: false }));
    const { result } = mount({ virtualMicInstalled: false });
    act(() => { window.dispatchEvent(new CustomEvent('lc-vmic-installed-changed', { detail: { installed: false } })); });
    expect(result().isPushToTalkEnabled).toBe(false);
    act(() => { window.dispatchEvent(new CustomEvent('lc-vmic-installed-changed', { detail: { installed: true } })); });
    expect(result().isPushToTalkEnabled).toBe(true);
    expect(stored().isPushToTalkEnabled).toBe(true);
  });

  it('a failed write is logged under its own text and the value in memory stays', () => {
    const { result } = mount();
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new Error('quota'); });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    act(() => result().onMeetingModeChange(false));
    expect(result().isPushToTalkEnabled).toBe(false);
    expect(error).toHaveBeenCalledWith('[PTT] Failed to persist setting:', new Error('quota'));
  });
});

describe('the interpreter voices', () => {
  it('turning the microphone voice on in Meeting Record Mode opens the lock dialog and changes nothing', () => {
    localStorage.setItem('lc_last_settings', JSON.stringify({ isPushToTalkEnabled: false, enableTTS: false }));
    const { result, mic } = mount({ isRecording: true });
    act(() => result().onToggleMicTts(true));
    expect([result().micVoiceLockOpen, result().enableTTS, mic]).toEqual([true, false, []]);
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
    expect(stored()).toMatchObject({ enableTTS: false, desktopEnableTts: true });
  });

  it('the effective microphone voice follows the mode', () => {
    const { result } = mount();
    expect(result().micTtsEnabled).toBe(true);
    act(() => result().onMeetingModeChange(false));
    expect([result().enableTTS, result().micTtsEnabled]).toEqual([true, false]);
  });
});

describe('the languages', () => {
  it('choosing the input as output swaps, and nothing changes while recording', () => {
    const { hook, result } = mount({ selectedInputLanguage: 'English', selectedOutputLanguage: '한국어' });
    act(() => result().onSelectOutputLang('English'));
    expect([result().inputLang, result().outputLang]).toEqual(['한국어', 'English']);
    expect(stored()).toMatchObject({ inputLang: '한국어', outputLang: 'English' });
    hook.rerender({ isRecording: true });
    act(() => result().onSwapLanguages());
    act(() => result().onSelectRecMode('online'));
    expect([result().inputLang, result().outputLang, result().mode]).toEqual(['한국어', 'English', 'offline']);
  });
});
