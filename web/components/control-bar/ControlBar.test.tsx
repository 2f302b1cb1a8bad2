import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider, uiTexts, type TextKey } from '@/lib/i18n';
import { createSessionStore, SessionProvider, type SessionActions, type SessionSettings, type SessionSnapshot, type SessionStore } from '@/lib/session';
import { ControlBar } from './ControlBar';
import type { ControlBarProps } from './control-bar-props';

const en = (key: TextKey) => uiTexts.en[key];

/** What the session shows the bar: snapshot fields, and settings over the defaults. */
type Session = Partial<Omit<SessionSnapshot, 'settings'>> & { settings?: Partial<SessionSettings> };
const sessionStore = ({ settings, ...rest }: Session = {}) => {
  const store = createSessionStore(rest);
  store.set({ settings: { ...store.get().settings, ...settings } });
  return store;
};
const barUnder = (store: SessionStore, props: ControlBarProps) => (
  <LanguageProvider><SessionProvider store={store}><ControlBar {...props} /></SessionProvider></LanguageProvider>
);

beforeAll(() => {
  // What the pop-overs and the list need from a browser and jsdom lacks.
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
  Element.prototype.scrollIntoView ??= () => {};
  Element.prototype.hasPointerCapture ??= () => false;
});
beforeEach(() => {
  document.cookie = 'accessToken=signed-in; path=/';
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => {
  cleanup();
  document.cookie = 'accessToken=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT';
  delete window.__VEMORA_HOST__;
  vi.useRealTimers();
});

async function renderBar(props: ControlBarProps, session: Session = {}, actions: (store: SessionStore) => Partial<SessionActions> = () => ({})) {
  const store = sessionStore(session);
  store.setActions({ ...store.actions, ...actions(store) });
  const view = render(barUnder(store, props));
  await act(async () => {});
  return { ...view, store, rerenderBar: (next: ControlBarProps) => view.rerender(barUnder(store, next)) };
}
const bar = () => document.querySelector<HTMLElement>('[data-control-bar]')!;
const recordButton = () => document.querySelector<HTMLButtonElement>('[data-record-button]')!;

async function tooltipOf(control: HTMLElement): Promise<string> {
  fireEvent.pointerMove(control.closest('span')!);
  return (await screen.findByRole('tooltip')).textContent ?? '';
}

describe('the bar\'s frame', () => {
  it('is the control bar and takes the mouse in the click-through overlay', async () => {
    await renderBar({}, { isDataChannelReady: true });
    expect(bar().hasAttribute('data-overlay-interactive')).toBe(true);
  });
});

describe('the record button', () => {
  it.each([
    ['ready and signed in', {}, { isDataChannelReady: true }, true, false],
    ['while a start connects', {}, { isDataChannelReady: false }, true, true],
    ['without the permissions', { permissionsReady: false }, { isDataChannelReady: true }, true, true],
    ['without a stored token', {}, { isDataChannelReady: true }, false, true],
    ['while the document\'s segments load', {}, { isDataChannelReady: true, documentLoad: 'loading' }, true, true],
    ['recording while they load', {}, { isDataChannelReady: true, isAudioRecording: true, documentLoad: 'loading' }, true, false],
  ] as const)('%s: disabled %s', async (_, props, session, signedIn, disabled) => {
    if (!signedIn) document.cookie = 'accessToken=; path=/; expires=Thu, 01 Jan 1970 00:00:00 GMT';
    await renderBar(props, session);
    expect(recordButton().disabled).toBe(disabled);
  });

  it.each([
    ['recording', { base: 'r' }, true, 'stop', 'Stop'],
    ['on "/r"', { base: 'r' }, false, 'start', 'Start'],
    ['elsewhere', {}, false, 'create', 'Start'],
  ])('%s a press calls %s', async (_, props, recording, want, label) => {
    const called: string[] = [];
    await renderBar({
      ...props,
      onStartRecording: () => called.push('start'), onStopRecording: () => called.push('stop'), onCreateNewDoc: () => called.push('create'),
    }, { isDataChannelReady: true, isAudioRecording: recording });
    expect(recordButton().textContent).toBe(label);
    fireEvent.click(recordButton());
    expect(called).toEqual([want]);
  });

  it('shows the busy dots while not ready, and the level layers only while recording', async () => {
    const fill = { current: null as HTMLDivElement | null };
    const view = await renderBar({ recButtonFillRef: fill }, { isDataChannelReady: false });
    expect(recordButton().querySelector('[data-busy-dots]')).not.toBeNull();
    expect(fill.current).toBeNull();
    act(() => view.store.set({ isDataChannelReady: true, isAudioRecording: true }));
    expect(fill.current?.getAttribute('data-level-fill')).toBe('mic');
  });
});

describe('the reconnection badge', () => {
  it.each([
    ['idle', undefined, null, false],
    ['waiting', undefined, 'lcReconnectWaiting', false],
    ['reconnecting', () => {}, 'lcReconnecting', false],
    ['failed', undefined, 'lcReconnectFailed', false],
    ['failed', () => {}, 'lcReconnectFailed', true],
  ] as const)('%s (retry given: %s)', async (phase, retry, text, button) => {
    const onRetry = retry ? vi.fn() : undefined;
    await renderBar({ onReconnectRetry: onRetry }, { reconnectPhase: phase });
    const badge = screen.queryByRole('status');
    expect(badge?.textContent?.startsWith(text ? en(text) : '') ?? null).toBe(text ? true : null);
    const retryButton = screen.queryByRole('button', { name: en('lcReconnectNow') });
    expect(retryButton !== null).toBe(button);
    if (retryButton) fireEvent.click(retryButton);
    if (button) expect(onRetry).toHaveBeenCalledOnce();
  });
});

describe('the mode switch', () => {
  it.each([
    ['Record mode without the virtual microphone is blocked', false, false, false, true, 'ovMeetingNeedsVm'],
    ['Record mode with the virtual microphone unknown', false, undefined, false, false, 'cbModeToggleTip'],
    ['Interpret mode without the virtual microphone can still go off', true, false, false, false, 'cbModeToggleTip'],
    ['any mode while recording', true, true, true, true, 'cbModeToggleTip'],
  ] as const)('%s', async (_, meeting, installed, recording, disabled, tip) => {
    const onMeetingModeChange = vi.fn();
    await renderBar({ virtualMicInstalled: installed, onMeetingModeChange }, { isAudioRecording: recording, settings: { isPushToTalkEnabled: meeting } });
    const button = document.querySelector<HTMLButtonElement>('[data-mode-switch]')!;
    expect(button.textContent).toBe(meeting ? en('cbModeInterpret') : en('cbModeRecord'));
    expect(button.disabled).toBe(disabled);
    expect(await tooltipOf(button)).toBe(en(tip));
    fireEvent.click(button);
    expect(onMeetingModeChange.mock.calls).toEqual(disabled ? [] : [[!meeting]]);
  });
});

describe('sharing', () => {
  it('without an open document calls only the unavailable callback', async () => {
    const onShareClick = vi.fn();
    const onShareUnavailable = vi.fn();
    const view = await renderBar({ onShareClick, onShareUnavailable });
    fireEvent.click(screen.getByRole('button', { name: en('cbStartRecordingFirst') }));
    expect([onShareClick.mock.calls.length, onShareUnavailable.mock.calls.length]).toEqual([0, 1]);
    view.rerenderBar({ docNum: '12', onShareClick, onShareUnavailable });
    fireEvent.click(screen.getByRole('button', { name: en('cbCreateShareLink') }));
    expect([onShareClick.mock.calls.length, onShareUnavailable.mock.calls.length]).toEqual([1, 1]);
  });
});

describe('the voice switches', () => {
  it.each([
    ['mic voice, muted mic', { isMicMuted: true, isPushToTalkEnabled: true, enableTTS: true }, 'mic-voice', true, true, 'cbMicTtsMuted'],
    ['mic voice, on', { isPushToTalkEnabled: true, enableTTS: true }, 'mic-voice', true, false, 'cbMicTtsOn'],
    ['mic voice in Record mode, off', { isPushToTalkEnabled: false, enableTTS: true }, 'mic-voice', false, false, 'cbMicTtsOff'],
    ['computer voice, muted sound', { isDesktopMuted: true }, 'desktop-voice', false, true, 'cbSystemTtsMuted'],
    ['computer voice, off', { desktopEnableTts: false }, 'desktop-voice', false, false, 'cbSystemTtsOff'],
    ['plain voice, off', { enableTTS: false }, 'voice', false, false, 'cbTtsOff'],
  ] as const)('%s', async (_, settings, which, wasOn, disabled, tip) => {
    const toggles = { onToggleMicTts: vi.fn(), onToggleDesktopTts: vi.fn(), onToggleTTS: vi.fn() };
    await renderBar({ ...toggles, muteSwitches: true }, { settings });
    const button = document.querySelector<HTMLButtonElement>(`[data-switch="${which}"]`)!;
    expect(button.disabled).toBe(disabled);
    expect(await tooltipOf(button)).toBe(en(tip));
    fireEvent.click(button);
    const callback = { 'mic-voice': toggles.onToggleMicTts, 'desktop-voice': toggles.onToggleDesktopTts, voice: toggles.onToggleTTS }[which];
    expect(callback.mock.calls).toEqual(disabled ? [] : [[!wasOn]]);
  });
});

describe('the mute switches', () => {
  it.each([
    ['mic-mute', 'isMicMuted', 'mic-voice'],
    ['mic-mute', 'isMicMuted', 'desktop-voice'],
    ['computer-sound', 'isDesktopMuted', 'desktop-voice'],
  ] as const)('%s flips %s in the session; %s follows it', async (which, setting, voice) => {
    const view = await renderBar({ muteSwitches: true, onToggleMicTts: vi.fn(), onToggleDesktopTts: vi.fn() },
      { settings: { isPushToTalkEnabled: true, enableTTS: true, desktopEnableTts: true } },
      (store) => ({ updateSettings: (change) => store.set({ settings: { ...store.get().settings, ...change } }) }));
    const mute = () => (which === 'mic-mute'
      ? document.querySelector<HTMLButtonElement>('[data-switch="mic-mute"]')!
      : screen.getByRole('switch', { name: en('cbSystemSound') }));
    const voiceSwitch = () => document.querySelector<HTMLButtonElement>(`[data-switch="${voice}"]`)!;
    // Muting the microphone leaves the computer's voice as it is.
    const follows = setting === 'isMicMuted' ? voice === 'mic-voice' : true;
    act(() => fireEvent.click(mute()));
    expect([view.store.get().settings[setting], mute().getAttribute('aria-checked'), voiceSwitch().disabled]).toEqual([true, 'false', follows]);
    act(() => fireEvent.click(mute()));
    expect([view.store.get().settings[setting], mute().getAttribute('aria-checked'), voiceSwitch().disabled]).toEqual([false, 'true', false]);
  });

  it('are absent unless the bar asks for them, and the source switches take their place', async () => {
    await renderBar({ onSelectRecMode: vi.fn() });
    expect([...document.querySelectorAll('[data-switch]')].map((s) => s.getAttribute('data-switch'))).toEqual(['source-mic', 'source-computer']);
  });
});

describe('the microphone picker', () => {
  const virtualOnly = [{ deviceId: 'v', label: 'VEMORA  virtual\tMIC (Vemora)' }, { deviceId: ' ', label: 'Headset' }];

  it.each([
    ['only the virtual microphone and an empty id, no access', { audioDevices: virtualOnly }, '', 'cbPermissionNeeded'],
    ['the same with access', { audioDevices: virtualOnly, micPermission: 'granted' }, '', 'cbMyMic'],
    ['no device while loading', { audioDevices: [], isAudioDevicesLoading: true }, '', 'cbDeviceLoading'],
    ['a selection that is not offered', { audioDevices: [{ deviceId: 'a', label: 'USB' }] }, 'v', 'cbMyMic'],
  ] as const)('%s reads %s', async (_, props, selectedMicId, text) => {
    await renderBar({ onAudioDeviceChange: vi.fn(), ...props }, { selectedMicId });
    expect(screen.getByRole('button', { name: en('cbSelectMyMic') }).textContent).toBe(en(text));
  });

  it('opening refreshes once, then quietly every 2 s; a row chooses its device; the virtual microphone is never offered', async () => {
    vi.useFakeTimers();
    const onRefreshAudioDevices = vi.fn(() => Promise.reject(new Error('refused')));
    const onAudioDeviceChange = vi.fn();
    await renderBar({
      audioDevices: [...virtualOnly, { deviceId: 'a', label: 'USB' }, { deviceId: 'b', label: '' }],
      onAudioDeviceChange, onRefreshAudioDevices,
    }, { selectedMicId: 'a' });
    const button = screen.getByRole('button', { name: en('cbSelectMyMic') });
    expect([button.textContent, button.title]).toEqual(['USB', en('cbMyMicWithLabel').replace('{label}', 'USB')]);
    fireEvent.click(button);
    await act(async () => { await vi.advanceTimersByTimeAsync(4100); });
    expect(onRefreshAudioDevices.mock.calls).toEqual([[], [true], [true]]);
    const rows = within(screen.getByRole('listbox')).getAllByRole('option');
    expect(rows.map((r) => [r.textContent, r.getAttribute('aria-selected')])).toEqual([['USB', 'true'], [en('mcMicrophone'), 'false']]);
    fireEvent.click(rows[1]);
    expect(onAudioDeviceChange.mock.calls).toEqual([['b']]);
  });

  it('is locked while recording', async () => {
    await renderBar({ audioDevices: [{ deviceId: 'a', label: 'USB' }], onAudioDeviceChange: vi.fn() }, { isAudioRecording: true });
    const button = screen.getByRole('button', { name: en('cbSelectMyMic') }) as HTMLButtonElement;
    expect([button.disabled, button.title]).toEqual([true, en('cbDeviceLocked')]);
  });
});

describe('the input reminder', () => {
  const reminder = () => document.querySelector('[data-input-reminder]');
  const mountInShell = async () => {
    installFakeHost();
    const view = await renderBar({ onAudioDeviceChange: vi.fn() });
    return view;
  };

  it('shows once per run of the application, until closed with its box ticked', async () => {
    let view = await mountInShell();
    expect(reminder()?.textContent).toContain(en('cbInputReminderMsg'));
    fireEvent.click(screen.getByRole('button', { name: en('cbVmicHelpClose') }));
    expect(reminder()).toBeNull();
    view.unmount();
    view = await mountInShell();
    expect(reminder()).toBeNull(); // the same run
    view.unmount();

    sessionStorage.clear(); // a new run
    view = await mountInShell();
    fireEvent.click(screen.getByRole('checkbox', { name: en('cbInputReminderDontShow') }));
    fireEvent.click(screen.getByRole('button', { name: en('cbSelectMyMic') })); // opening the picker closes it
    expect(reminder()).toBeNull();
    view.unmount();
    sessionStorage.clear();
    await mountInShell();
    expect(reminder()).toBeNull();
  });

  it('steps aside while the reconnection badge shows, and comes back after it without having been closed', async () => {
    const view = await mountInShell();
    const withPhase = async (reconnectPhase: 'idle' | 'waiting') => {
      await act(async () => view.store.set({ reconnectPhase }));
    };
    await withPhase('waiting');
    expect([reminder(), document.querySelector('[data-reconnect-badge]')?.textContent]).toEqual([null, en('lcReconnectWaiting')]);
    await withPhase('idle');
    expect(reminder()?.textContent).toContain(en('cbInputReminderMsg'));
    expect(localStorage.getItem('lc_input_device_reminder_dismissed')).toBeNull();
  });

  it('never shows in a browser', async () => {
    await renderBar({ onAudioDeviceChange: vi.fn() });
    expect(reminder()).toBeNull();
  });
});

describe('the language pickers', () => {
  const languages = [{ name: 'English' }, { name: '한국어' }, { name: '日本語' }];

  it('show the display names and call back with the own name', async () => {
    localStorage.setItem('vemora-landing-language', 'ko');
    const onSelectOutputLang = vi.fn();
    await renderBar({ inputLanguages: languages, outputLanguages: languages, onSelectOutputLang, onSwapLanguages: vi.fn() },
      { settings: { inputLang: 'English', outputLang: 'Klingon' } });
    const [input, output] = screen.getAllByRole('combobox');
    expect([input.textContent, output.textContent]).toEqual([uiTexts.ko.langEn, 'Klingon']);
    fireEvent.click(output);
    fireEvent.click(await screen.findByText(uiTexts.ko.langJa));
    expect(onSelectOutputLang.mock.calls).toEqual([['日本語']]);
    expect(screen.queryByText(uiTexts.ko.langJa)).toBeNull();
  });

  it('are locked while recording, and an empty list shows "..."', async () => {
    const view = await renderBar({ onSelectInputLang: vi.fn(), onSwapLanguages: vi.fn() }, { isAudioRecording: true, settings: { inputLang: 'English' } });
    expect(screen.getAllByRole('combobox').every((c) => (c as HTMLButtonElement).disabled)).toBe(true);
    expect((screen.getByRole('button', { name: en('cbSwapLangsAria') }) as HTMLButtonElement).disabled).toBe(true);
    act(() => view.store.set({ isAudioRecording: false }));
    view.rerenderBar({ onSelectInputLang: vi.fn() });
    fireEvent.click(screen.getAllByRole('combobox')[0]);
    expect((await screen.findByText('...')).textContent).toBe('...');
  });
});
