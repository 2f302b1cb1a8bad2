import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { createSessionStore, SessionProvider, type SessionActions, type SessionSnapshot } from '@/lib/session';
import { SETTINGS_VIEW_KEY } from '@/lib/settings/settings-view';
import { DisplaySettingsContext, type DisplaySettings } from './display-settings-context';
import { OverlaySettingsPanel, OVERLAY_RESET_GEOMETRY_EVENT, type OverlaySettingsPanelProps } from './OverlaySettingsPanel';
import type { SettingsSlots } from './settings-slots';

vi.mock('next/navigation', () => ({ useRouter: () => ({ replace: () => {}, push: () => {} }) }));
vi.mock('next-themes', () => ({ useTheme: () => ({ theme: 'light', setTheme: () => {} }) }));

const en = uiTexts.en;

// Each slot shows whose it is; the support slot reports an unread count of 3 on a click.
function labelledSlots(owner: string): SettingsSlots {
  return {
    materials: () => <p data-slot="">{`${owner} materials`}</p>,
    support: ({ onUnreadChange }) => <button type="button" data-slot="" onClick={() => onUnreadChange?.(3)}>{`${owner} support`}</button>,
  };
}

function props(change: Partial<OverlaySettingsPanelProps> = {}): OverlaySettingsPanelProps {
  return {
    isOpen: true, onClose: () => {},
    ttsVolume: 30, onTtsVolumeChange: () => {},
    audioDevices: [], onAudioDeviceChange: () => {}, onRefreshAudioDevices: () => {},
    isAudioDeviceLocked: false, micPermission: 'granted', isAudioDevicesLoading: false,
    virtualMicInstalled: true,
    onMeetingModeChange: () => {},
    userData: { role: 'user', is_approved: true, email: 'tester@example.test', name: 'Tester', picture: [], affiliation: '', can_broadcast: false },
    slots: labelledSlots('default'),
    ...change,
  };
}

// A panel without its slots does not compile.
const { slots: _slots, ...withoutSlots } = props();
// @ts-expect-error -- slots missing
const _panelWithoutSlots: OverlaySettingsPanelProps = withoutSlots;

// The caption view's display preferences that the panel sits under.
function display(change: Partial<DisplaySettings> = {}): DisplaySettings {
  return {
    align: 'center', setAlign: () => {}, zoomLevel: 110, setZoomLevel: () => {},
    fontSize: 28, setFontSize: () => {}, opacity: 60, setOpacity: () => {},
    ...change,
  };
}

interface Under { session?: Partial<SessionSnapshot>; actions?: Partial<SessionActions>; display?: DisplaySettings }

async function show(p: OverlaySettingsPanelProps, under: Under = {}) {
  const store = createSessionStore({ webRtcBase: 'https://rtc.vemora.app', ...under.session });
  store.setActions({ ...store.actions, ...under.actions });
  let shown = under.display ?? display();
  const panelOf = (q: OverlaySettingsPanelProps) => (
    <LanguageProvider>
      <SessionProvider store={store}>
        <DisplaySettingsContext.Provider value={shown}><OverlaySettingsPanel {...q} /></DisplaySettingsContext.Provider>
      </SessionProvider>
    </LanguageProvider>
  );
  const view = render(panelOf(p));
  await act(async () => {});
  return {
    ...view,
    store,
    rerender: async (q: OverlaySettingsPanelProps, next?: DisplaySettings) => {
      if (next) shown = next;
      view.rerender(panelOf(q));
      await act(async () => {});
    },
  };
}

const panel = () => document.querySelector('[data-settings-panel]') as HTMLElement | null;
const category = (id: string) => fireEvent.click(document.querySelector(`[data-settings-category="${id}"]`)!);
const hiddenShown = () => document.querySelector('[data-hidden-section]') !== null;

let fetchMock: ReturnType<typeof vi.fn>;
beforeEach(() => {
  localStorage.clear();
  fetchMock = vi.fn(async () => new Response('{}', { status: 404 }));
  vi.stubGlobal('fetch', fetchMock);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the hidden section', () => {
  it.each([
    ['five clicks within 2 s', [0, 300, 600, 900, 1200], true],
    ['five clicks spread over 3 s', [0, 750, 1500, 2250, 3000], false],
    ['ten quick clicks', [0, 100, 200, 300, 400, 500, 600, 700, 800, 900], false],
  ])('%s', async (_name, at, shown) => {
    localStorage.setItem(SETTINGS_VIEW_KEY, 'about');
    await show(props());
    const now = vi.spyOn(Date, 'now');
    for (const t of at) {
      now.mockReturnValue(1_000_000 + t);
      fireEvent.click(document.querySelector('[data-settings-secret]')!);
    }
    expect(hiddenShown()).toBe(shown);
  });

  it('is off again after reopening, and the WebRTC picker is locked while recording', async () => {
    localStorage.setItem(SETTINGS_VIEW_KEY, 'about');
    const p = props();
    const view = await show(p, { session: { isAudioRecording: true } });
    for (let i = 0; i < 5; i++) fireEvent.click(document.querySelector('[data-settings-secret]')!);
    expect(hiddenShown()).toBe(true);
    const servers = [...document.querySelectorAll<HTMLButtonElement>('[data-webrtc-server]')];
    expect(servers.map((b) => [b.textContent, b.disabled])).toEqual([['production', true], ['development', true], ['tunnel', true]]);
    await view.rerender({ ...p, isOpen: false });
    await view.rerender(p);
    expect(hiddenShown()).toBe(false);
  });
});

describe('the categories', () => {
  it('lists the ten categories in order and reopens on the last one, also after a restart', async () => {
    const p = props();
    const view = await show(p);
    expect([...document.querySelectorAll('[data-settings-category]')].map((b) => b.textContent)).toEqual([
      en.ovCatProfile, en.ovCatPlan, en.ovCatDisplay, en.ovCatAudio, en.ovCatInterpretation,
      en.ovCatPreferences, en.ovCatMaterials, en.ovCatHelp, en.ovCatAbout, en.ovCatSupport,
    ]);
    category('support');
    await view.rerender({ ...p, isOpen: false });
    await view.rerender(p);
    expect(panel()!.dataset.settingsView).toBe('support');
    cleanup();
    await show(p);
    expect(panel()!.dataset.settingsView).toBe('support');
  });

  it('the materials and support categories show the components the panel is handed', async () => {
    const unread = vi.fn();
    const view = await show(props({ slots: labelledSlots('first'), onSupportUnreadChange: unread }));
    const slotText = () => document.querySelector('[data-slot]')?.textContent;
    category('materials');
    expect(slotText()).toBe('first materials');
    category('support');
    expect(slotText()).toBe('first support');
    fireEvent.click(document.querySelector('[data-slot]')!);
    expect(unread).toHaveBeenCalledWith(3);
    await view.rerender(props({ slots: labelledSlots('second') }));
    expect(slotText()).toBe('second support');
  });

  it('falls back from the password view to the profile when closed, with an empty flow', async () => {
    const p = props();
    const view = await show(p);
    fireEvent.click(document.querySelector('[data-change-password]')!);
    expect(panel()!.dataset.settingsView).toBe('change-password');
    expect(localStorage.getItem(SETTINGS_VIEW_KEY)).toBeNull();
    await view.rerender({ ...p, isOpen: false });
    await view.rerender(p);
    expect(panel()!.dataset.settingsView).toBe('profile');
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['Close', () => fireEvent.click(document.querySelector('[data-settings-close]')!)],
    ['a click outside', () => fireEvent.mouseDown(document.querySelector('[data-settings-backdrop]')!)],
  ])('closes by %s', async (_name, close) => {
    const onClose = vi.fn();
    await show(props({ onClose }));
    close();
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('resets font, zoom and voice volume but keeps opacity and alignment', async () => {
    const calls: string[] = [];
    const geometry = vi.fn();
    window.addEventListener(OVERLAY_RESET_GEOMETRY_EVENT, geometry);
    await show(props({ onTtsVolumeChange: (v) => calls.push(`volume ${v}`) }), {
      display: display({
        setFontSize: (v) => calls.push(`font ${v}`), setZoomLevel: (v) => calls.push(`zoom ${v}`),
        setOpacity: (v) => calls.push(`opacity ${v}`), setAlign: (v) => calls.push(`align ${v}`),
      }),
    });
    fireEvent.click(document.querySelector('[data-settings-reset]')!);
    expect(calls).toEqual([]);
    fireEvent.click(document.querySelector('[data-reset-confirm]')!);
    window.removeEventListener(OVERLAY_RESET_GEOMETRY_EVENT, geometry);
    expect(calls).toEqual(['font 16', 'zoom 100', 'volume 75']);
    expect(geometry).toHaveBeenCalledOnce();
  });

  it('steps the font size within 12 to 48 and the voice volume mutes to 0 and back to 75', async () => {
    const font = vi.fn();
    const volume = vi.fn();
    localStorage.setItem(SETTINGS_VIEW_KEY, 'display');
    const view = await show(props(), { display: display({ fontSize: 46, setFontSize: font }) });
    fireEvent.click(document.querySelector('[data-font-step="up"]')!);
    expect(font).toHaveBeenLastCalledWith(48);
    await view.rerender(props(), display({ fontSize: 48, setFontSize: font }));
    expect((document.querySelector('[data-font-step="up"]') as HTMLButtonElement).disabled).toBe(true);
    category('audio');
    await view.rerender(props({ ttsVolume: 0, onTtsVolumeChange: volume }));
    // Named for screen readers and drawn, not written with a character a font may lack.
    const mute = () => screen.getByRole('button', { name: en.ovTtsMute });
    expect([mute().getAttribute('aria-pressed'), mute().textContent, mute().querySelector('svg') !== null]).toEqual(['true', '', true]);
    fireEvent.click(mute());
    await view.rerender(props({ ttsVolume: 40, onTtsVolumeChange: volume }));
    expect([mute().getAttribute('aria-pressed'), mute().textContent]).toEqual(['false', '']);
    fireEvent.click(mute());
    expect(volume.mock.calls).toEqual([[75], [0]]);
  });

  it('leaves the virtual microphone out of the microphone list', async () => {
    localStorage.setItem(SETTINGS_VIEW_KEY, 'audio');
    const select = vi.fn();
    await show(props({
      audioDevices: [{ deviceId: 'a', label: 'Desk mic' }, { deviceId: 'v', label: 'Vemora  Virtual Mic' }, { deviceId: ' ', label: 'blank' }, { deviceId: 'u', label: '' }],
      onAudioDeviceChange: select,
    }), { session: { selectedMicId: 'a' } });
    expect(document.querySelector('[data-mic-button]')!.textContent).toBe('Desk mic');
    fireEvent.click(document.querySelector('[data-mic-button]')!);
    expect([...document.querySelectorAll('[data-mic-option]')].map((o) => o.textContent)).toEqual(['✓ Desk mic', en.ovUnnamedMic]);
    fireEvent.click(document.querySelector('[data-mic-option="u"]')!);
    expect(select).toHaveBeenCalledWith('u');
  });
});

describe('the session\'s settings', () => {
  const revealHidden = () => {
    for (let i = 0; i < 5; i++) fireEvent.click(document.querySelector('[data-settings-secret]')!);
  };
  it.each([
    ['the fullscreen switch', 'about', {}, '[data-fullscreen-switch]', [[{ isFullscreenMode: true }]], []],
    ['the WebRTC server', 'about', {}, '[data-webrtc-server="development"]', [], [['https://rtc-dev.vemora.app']]],
    ['diarization on the beta channel', 'audio', { appChannel: 'beta' }, '[data-diarization]', [[{ enableDiarization: true }]], []],
    ['the own gender', 'interpretation', {}, '[data-gender-option="male"]', [[{ speakerGender: 'male' }]], []],
    ['the interpreter voice', 'interpretation', {}, '[data-voice-option="male"]', [[{ interpreterVoice: 'male' }]], []],
    ['the own gender while recording', 'interpretation', { isAudioRecording: true }, '[data-gender-option="male"]', [], []],
  ] as const)('%s goes to the session', async (_name, view, session, control, settingsChanges, serverChanges) => {
    localStorage.setItem(SETTINGS_VIEW_KEY, view);
    const updateSettings = vi.fn();
    const setWebRtcBase = vi.fn();
    await show(props(), { session, actions: { updateSettings, setWebRtcBase } });
    if (view === 'about') revealHidden();
    fireEvent.click(document.querySelector(control)!);
    expect([updateSettings.mock.calls, setWebRtcBase.mock.calls]).toEqual([settingsChanges, serverChanges]);
  });

  it('shows the session\'s values, and diarization only on the beta channel', async () => {
    localStorage.setItem(SETTINGS_VIEW_KEY, 'audio');
    const view = await show(props(), { session: { appChannel: 'stable' } });
    expect(document.querySelector('[data-diarization]')).toBeNull();
    act(() => view.store.set({ appChannel: 'beta', settings: { ...view.store.get().settings, enableDiarization: true, speakerGender: 'female' } }));
    expect((document.querySelector('[data-diarization]') as HTMLInputElement).checked).toBe(true);
    category('interpretation');
    expect(document.querySelector('[data-gender-option="female"]')!.getAttribute('aria-checked')).toBe('true');
  });
});

function reply(status: number, body: unknown) {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

const passwordCalls = () =>
  fetchMock.mock.calls
    .filter(([url]) => String(url).includes('/api/auth/'))
    .map(([url, init]) => [new URL(String(url)).pathname, JSON.parse(String((init as RequestInit).body))]);

describe('the password change', () => {
  async function openFlow() {
    await show(props());
    fireEvent.click(document.querySelector('[data-change-password]')!);
  }
  const el = <T extends HTMLElement>(name: string) => document.querySelector(`[data-password-${name}]`) as T;
  const type = (name: string, value: string) => fireEvent.change(el(name), { target: { value } });
  const step = () => (document.querySelector('[data-password-flow]') as HTMLElement).dataset.passwordFlow;
  const error = () => document.querySelector('[data-password-error]')?.textContent ?? '';

  it('runs through its three steps', async () => {
    fetchMock.mockImplementation(async (url: string) => {
      const path = new URL(url).pathname;
      if (path === '/api/auth/forgot-password') return reply(200, { success: true });
      if (path === '/api/auth/verify-reset-otp') return reply(200, { data: { resetToken: 'rt-1' } });
      if (path === '/api/auth/reset-password') return reply(200, { success: true });
      return reply(404, {});
    });
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    const log = vi.spyOn(console, 'log');
    await openFlow();
    await act(async () => fireEvent.click(el('send')));
    expect(step()).toBe('verify-otp');
    expect(el<HTMLButtonElement>('resend').disabled).toBe(true);
    type('code', '123456');
    await act(async () => fireEvent.click(el('verify')));
    expect(step()).toBe('reset-password');
    type('new', 'Abcdef1!');
    type('confirm', 'Abcdef1!');
    await act(async () => fireEvent.click(el('submit')));
    expect(alert).toHaveBeenCalledWith(en.setPasswordChangeSuccess);
    expect(panel()!.dataset.settingsView).toBe('profile');
    expect(passwordCalls()).toEqual([
      ['/api/auth/forgot-password', { email: 'tester@example.test' }],
      ['/api/auth/verify-reset-otp', { email: 'tester@example.test', otp: 123456 }],
      ['/api/auth/reset-password', { resetToken: 'rt-1', newPassword: 'Abcdef1!' }],
    ]);
    // The codes and the password are nowhere in storage or the console.
    const stored = JSON.stringify({ ...localStorage });
    for (const secret of ['123456', 'Abcdef1!', 'rt-1']) expect(stored).not.toContain(secret);
    expect(log).not.toHaveBeenCalled();
  });

  it.each([
    ['a refusal with a message', async () => reply(429, { message: 'Too many requests' }), 'Too many requests'],
    ['a refusal without one', async () => reply(500, {}), en.setSendOtpFailed],
    ['a network failure', async () => { throw new TypeError('Failed to fetch'); }, en.setNetworkErrorRetry],
  ])('shows %s inline and keeps the step', async (_name, answer, text) => {
    fetchMock.mockImplementation(answer);
    await openFlow();
    await act(async () => fireEvent.click(el('send')));
    expect(step()).toBe('send-otp');
    expect(error()).toBe(text);
  });

  it('keeps Verify off for a code with a letter; Enter then tells the format', async () => {
    fetchMock.mockImplementation(async () => reply(200, {}));
    await openFlow();
    await act(async () => fireEvent.click(el('send')));
    type('code', '12345a');
    expect(el<HTMLButtonElement>('verify').disabled).toBe(true);
    fireEvent.keyDown(el('code'), { key: 'Enter' });
    expect(error()).toBe(en.setInvalidCodeFormat);
    expect(passwordCalls().map(([path]) => path)).toEqual(['/api/auth/forgot-password']);
  });

  it.each([
    ['Abcdef1!', 'Abcdef1!', false, ''],
    ['abcdef1!', 'abcdef1!', true, en.setPasswordPolicyError],
    ['Abcdefg1!', 'Abcdefg2!', true, en.setPasswordMismatch],
    ['abcdefg1!', 'abcdefg2!', true, en.setPasswordPolicyError],
  ])('new password %s / %s: button disabled %s, Enter shows "%s"', async (password, confirmation, disabled, text) => {
    fetchMock.mockImplementation(async (url: string) =>
      new URL(url).pathname === '/api/auth/verify-reset-otp' ? reply(200, { data: { resetToken: 'rt' } }) : reply(200, {}));
    await openFlow();
    await act(async () => fireEvent.click(el('send')));
    type('code', '654321');
    await act(async () => fireEvent.click(el('verify')));
    type('new', password);
    type('confirm', confirmation);
    expect(el<HTMLButtonElement>('submit').disabled).toBe(disabled);
    if (!disabled) return;
    await act(async () => fireEvent.keyDown(el('confirm'), { key: 'Enter' }));
    expect(error()).toBe(text);
    expect(passwordCalls().map(([path]) => path)).not.toContain('/api/auth/reset-password');
  });
});
