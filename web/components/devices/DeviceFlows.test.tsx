import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SessionControlBar } from '@/components/control-bar/SessionControlBar';
import { createVirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import type { MixerUpSignal } from '@/lib/devices/use-device-flows';
import { virtualMicDevice } from '@/lib/devices/virtual-mic-state';
import { installFakeHost, type FakeReply } from '@/lib/host/testing/fake-host';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { createSessionStore, SessionProvider, type SessionSettings } from '@/lib/session';
import { createSessionDeviceFlows } from '@/lib/session-wiring/session-device-flows';
import { ttsVolume } from '@/lib/settings/tts-volume';
import { DeviceFlows } from './DeviceFlows';

vi.mock('next/navigation', () => ({ useSearchParams: () => new URLSearchParams(), useRouter: () => ({ push: () => {} }) }));
vi.mock('@/lib/mic-selection/use-mic-devices', () => ({ useMicDevices: () => ({ devices: [], loading: false, refresh: async () => {} }) }));
vi.mock('@/lib/auth/token-store', async (actual) => ({ ...(await actual<object>()), isLoggedIn: () => true }));
vi.mock('@/lib/audio-permission/audio-permission-context', () => ({ useAudioPermissionContext: () => ({ permissionState: 'granted' }) }));

let fake: ReturnType<typeof installFakeHost> | undefined;
afterEach(() => {
  cleanup();
  fake?.uninstall();
  fake = undefined;
  virtualMicDevice.reset();
  window.localStorage.clear();
});

// Every question is answered with its OK button, unless `decline` lists its text.
function dialogAnswers(decline: string[] = []): FakeReply {
  return (args) => {
    const { message, buttons } = args as { message: string; buttons?: string[] };
    if (!buttons) return 'Ok';
    return decline.includes(message) ? buttons[1] : buttons[0];
  };
}

function mount(replies: Record<string, FakeReply>, settings: Partial<SessionSettings> = {}, mixer: MixerUpSignal = createVirtualMicMixer(ttsVolume)) {
  fake = installFakeHost(replies);
  const store = createSessionStore({ isDataChannelReady: true });
  store.set({ settings: { ...store.get().settings, ...settings } });
  const updateSettings = vi.fn((change: Partial<SessionSettings>) => store.set({ settings: { ...store.get().settings, ...change } }));
  store.setActions({ ...store.actions, updateSettings });
  const flows = createSessionDeviceFlows(store, () => (key) => en[key], createVirtualMicMixer(ttsVolume));
  render(
    <LanguageProvider>
      <SessionProvider store={store}>
        <DeviceFlows flows={flows} mixer={mixer}>
          <SessionControlBar onRecordRoute />
        </DeviceFlows>
      </SessionProvider>
    </LanguageProvider>,
  );
  return { store, updateSettings, host: fake, flows };
}

const en = uiTexts.en;
const dot = () => document.querySelector('[data-vmic-status]')?.getAttribute('data-vmic-status');

describe('the device flows in the session component', () => {
  it('a loaded driver counts as installed; its removal turns installed, enabled and meeting mode off and the dot to "not_installed"', async () => {
    const loaded = { value: true };
    const { store, host, flows } = mount(
      {
        virtual_mic_is_loaded: () => loaded.value,
        virtual_mic_uninstall: () => { loaded.value = false; return null; },
        'plugin:dialog|message': dialogAnswers(),
      },
      { isPushToTalkEnabled: true },
    );
    await waitFor(() => expect(dot()).toBe('idle'));
    expect(virtualMicDevice.get()).toMatchObject({ installed: true, enabled: true, installCheckFinished: true });
    expect(document.querySelector('[data-permission-gate]')).toBeNull();

    await act(() => flows.removeVirtualMic());
    expect(virtualMicDevice.get()).toMatchObject({ installed: false, enabled: false });
    expect(window.localStorage.getItem('lc_virtual_mic_enabled')).toBe('0');
    expect(store.get().settings.isPushToTalkEnabled).toBe(false);
    expect(dot()).toBe('not_installed');
    const shown = host.calls.filter((c) => c.command === 'plugin:dialog|message').map((c) => (c.args as { message: string }).message);
    expect(shown).toEqual([en.lcVirtualMicUninstallConfirm, en.lcVirtualMicUninstallCompleteMessage]);
  });

  it('without a driver the gate covers the page and the record button waits for it; a grant switches meeting mode on', async () => {
    const loaded = { value: false };
    const { store } = mount({
      virtual_mic_is_loaded: () => loaded.value,
      virtual_mic_install: () => { loaded.value = true; return { installed: true, message: '' }; },
    });
    await waitFor(() => expect(document.querySelector('[data-permission-gate]')).not.toBeNull());
    expect(document.querySelector<HTMLButtonElement>('[data-record-button]')?.disabled).toBe(true);
    expect(store.get().settings.isPushToTalkEnabled).toBe(false);

    act(() => document.querySelector<HTMLButtonElement>('[data-gate-install]')!.click());
    await waitFor(() => expect(document.querySelector('[data-permission-gate]')).toBeNull());
    expect(virtualMicDevice.get()).toMatchObject({ installed: true, installCheckFinished: true, enabled: true });
    await waitFor(() => expect(store.get().settings.isPushToTalkEnabled).toBe(true));
  });

  it('an install the host refuses ends the spinner and shows its text in the gate while the host box stays unanswered', async () => {
    const refusal = 'install script exited with code 20: [vemora-vmicd] /vemora_vmic_ring is served by another driver';
    const loaded = { value: false };
    const { host } = mount({
      virtual_mic_is_loaded: () => loaded.value,
      virtual_mic_install: () => { throw refusal; },
      'plugin:dialog|message': () => new Promise(() => {}),
    });
    await waitFor(() => expect(document.querySelector('[data-gate-install]')).not.toBeNull());
    act(() => document.querySelector<HTMLButtonElement>('[data-gate-install]')!.click());
    await waitFor(() => expect(document.querySelector('[data-gate-install-error]')?.textContent).toBe(en.lcVirtualMicInstallFailed + refusal));
    const install = document.querySelector<HTMLButtonElement>('[data-gate-install]')!;
    expect({ text: install.textContent, disabled: install.disabled }).toEqual({ text: en.pgInstall, disabled: false });
    expect(host.calls.filter((c) => c.command === 'plugin:dialog|message').map((c) => (c.args as { message: string }).message))
      .toEqual([en.lcVirtualMicInstallFailed + refusal]);

    // The driver found later takes the text away with the gate.
    loaded.value = true;
    act(() => {
      window.dispatchEvent(new Event('focus'));
    });
    await waitFor(() => expect(document.querySelector('[data-permission-gate]')).toBeNull());
  });

  it('the gate checks again when the window gains the focus, and a driver found then lets the user through', async () => {
    const loaded = { value: false };
    mount({ virtual_mic_is_loaded: () => loaded.value });
    await waitFor(() => expect(document.querySelector('[data-permission-gate]')).not.toBeNull());
    loaded.value = true;
    act(() => {
      window.dispatchEvent(new Event('focus'));
    });
    await waitFor(() => expect(document.querySelector('[data-permission-gate]')).toBeNull());
    expect(document.querySelector<HTMLButtonElement>('[data-record-button]')?.disabled).toBe(false);
  });

  it('fullscreen switched on without the display driver and the install declined: the mode goes off, nothing is installed', async () => {
    const { store, host } = mount(
      {
        virtual_mic_is_loaded: { value: true },
        virtual_display_is_installed: { value: false },
        'plugin:dialog|message': dialogAnswers([en.lcVirtualDisplayNotInstalled]),
      },
      { isFullscreenMode: true },
    );
    await waitFor(() => expect(store.get().settings.isFullscreenMode).toBe(false));
    expect(host.commands().filter((c) => c.startsWith('virtual_display'))).toEqual(['virtual_display_is_installed']);
  });

  it('fullscreen switched on and confirmed: install, plug-in on connector 0 and the move, in this order', async () => {
    const { store, host } = mount(
      { virtual_mic_is_loaded: { value: true }, virtual_display_is_installed: { value: false }, 'plugin:dialog|message': dialogAnswers() },
      { isFullscreenMode: true },
    );
    await waitFor(() => expect(host.commands()).toContain('virtual_display_move_offscreen'));
    const display = host.calls.filter((c) => c.command.startsWith('virtual_display'));
    expect(display.map((c) => c.command)).toEqual([
      'virtual_display_is_installed', 'virtual_display_install', 'virtual_display_plug_in', 'virtual_display_move_offscreen',
    ]);
    expect(display[2].args).toEqual({ connectorIndex: 0, edid: 0 });
    expect(store.get().settings.isFullscreenMode).toBe(true);
  });

  it('the traffic poll behind the dot follows the mixer the session hands in', async () => {
    let up = false;
    const listeners = new Set<(up: boolean) => void>();
    const mixer: MixerUpSignal = {
      isUp: () => up,
      onUpChange: (listener) => (listeners.add(listener), () => listeners.delete(listener)),
    };
    const { host } = mount({ virtual_mic_is_loaded: { value: true }, virtual_mic_consumer_apps: { value: [] } }, {}, mixer);
    await waitFor(() => expect(dot()).toBe('idle'));
    expect(host.commands()).not.toContain('virtual_mic_consumer_apps');
    act(() => {
      up = true;
      for (const listener of listeners) listener(true);
    });
    await waitFor(() => expect(host.commands()).toContain('virtual_mic_consumer_apps'));
  });

  it('the control bar outside the device flows stops with an error naming them', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    fake = installFakeHost({});
    expect(() => render(
      <LanguageProvider>
        <SessionProvider store={createSessionStore()}><SessionControlBar onRecordRoute /></SessionProvider>
      </LanguageProvider>,
    )).toThrow('no device flows above this component');
  });
});
