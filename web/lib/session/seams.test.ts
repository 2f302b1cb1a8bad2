import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import type { MicCapture } from './types';
import { DEFAULT_SEAMS, type UpdateStatus, VMIC_INSTALLED_EVENT, recordRouteUrl, registerSessionSeams, resetSessionSeams, sessionSeams, type SeamContext } from './seams';

afterEach(resetSessionSeams);

const request = { mode: 'offline' as const, inputLang: '한국어', outputLang: 'English', enableTTS: false, deviceId: 'usb 1' };

describe('seams', () => {
  it('the record route carries the settings, the document first and the microphone when one is selected', () => {
    expect(recordRouteUrl(request, 42)).toBe(
      '/r?doc_num=42&mode=offline&rec=true&inputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&outputLang=English&enableTTS=false&deviceId=usb+1',
    );
    expect(recordRouteUrl({ ...request, deviceId: null })).toBe('/r?mode=offline&rec=true&inputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&outputLang=English&enableTTS=false');
  });

  it('without a document module a Start on "/" moves to "/r" to record', async () => {
    const navigate = vi.fn();
    await DEFAULT_SEAMS.createDocumentAndRecord({ navigate } as unknown as SeamContext, { ...request, deviceId: null });
    expect(navigate).toHaveBeenCalledWith(expect.stringMatching(/^\/r\?mode=offline&rec=true&/));
  });

  it('a registration replaces only its hooks, and undoing it puts back what it replaced', () => {
    const first = registerSessionSeams({ checkCredit: async () => false });
    const second = registerSessionSeams({ isVirtualMicInstalled: () => true });
    first();
    expect(sessionSeams().checkCredit).toBe(DEFAULT_SEAMS.checkCredit);
    expect(sessionSeams().isVirtualMicInstalled()).toBe(true);
    second();
    expect(sessionSeams().isVirtualMicInstalled()).toBe(false);
  });
});

describe('until their modules plug in, the defaults are the safe states a user meets', () => {
  const report = (detail: unknown) => window.dispatchEvent(new CustomEvent(VMIC_INSTALLED_EVENT, { detail }));
  const virtualMic = () => ({
    installed: sessionSeams().isVirtualMicInstalled(),
    checkFinished: sessionSeams().isVirtualMicCheckFinished(),
    enabled: sessionSeams().isVirtualMicEnabled(),
  });

  it.each<[string, boolean, string | null, unknown[], { installed: boolean; checkFinished: boolean; enabled: boolean }]>([
    // Unchecked until the device flows' first check answers: the mode is not switched off on a guess.
    ['the desktop app before its check', true, '1', [], { installed: false, checkFinished: false, enabled: false }],
    ['a browser takes the stored switch', false, '1', [], { installed: false, checkFinished: false, enabled: true }],
    ['a browser without it', false, null, [], { installed: false, checkFinished: false, enabled: false }],
    ['the gate reports an installation', true, null, [{ installed: true }], { installed: true, checkFinished: true, enabled: true }],
    ['reports without an installation', true, null, [{ installed: false }, null, 'yes', { installed: 'true' }], { installed: false, checkFinished: false, enabled: false }],
  ])('the virtual microphone: %s', (_name, shell, stored, reports, want) => {
    if (stored !== null) window.localStorage.setItem('lc_virtual_mic_enabled', stored);
    const fake = shell ? installFakeHost() : undefined;
    try {
      resetSessionSeams();
      reports.forEach(report);
      expect(virtualMic()).toEqual(want);
      if (want.enabled && shell) expect(window.localStorage.getItem('lc_virtual_mic_enabled')).toBe('1');
    } finally {
      fake?.uninstall();
      window.localStorage.clear();
    }
  });

  it.each<[MicCapture['backend'], string[]]>([
    ['windows-wasapi', ['stop_audio_capture']],
    ['web-media', []],
  ])('without a pass-through a microphone handed back at Stop (%s) leaves no capture running', async (backend, host) => {
    const fake = installFakeHost();
    try {
      const track = { stop: vi.fn() };
      const cleanup = vi.fn();
      const stream = { getTracks: () => [track] } as unknown as MediaStream;
      await sessionSeams().idleMic.giveBack({ stream, cleanup, backend });
      expect(fake.calls.filter((c) => c.command === 'stop_audio_capture').map((c) => c.args)).toEqual(host.map(() => ({ source: 'mic' })));
      expect(cleanup).toHaveBeenCalledOnce();
      expect(track.stop).toHaveBeenCalledOnce();
    } finally {
      fake.uninstall();
    }
  });

  it('"Update now" runs the update flow and shows its steps in the dialog\'s terms', async () => {
    const update = { rid: 3, currentVersion: '0.7.0', version: '0.8.0', date: null, body: null, rawJson: {} };
    const fake = installFakeHost({
      'plugin:updater|check': { value: update },
      'plugin:updater|download_and_install': (args) => {
        const name = (args as { onEvent: string }).onEvent;
        fake.emit(name, { event: 'Started', data: { contentLength: 10 } });
        fake.emit(name, { event: 'Progress', data: { chunkLength: 4 } });
        fake.emit(name, { event: 'Finished' });
        return null;
      },
      'plugin:process|restart': { error: 'restart refused' },
    });
    try {
      const statuses: UpdateStatus[] = [];
      await sessionSeams().checkAndInstallUpdate((status) => statuses.push(status));
      expect(statuses).toEqual([
        { kind: 'checking' },
        { kind: 'downloading', downloaded: 0, total: 10 },
        { kind: 'downloading', downloaded: 4, total: 10 },
        { kind: 'installing' },
        { kind: 'failed', message: 'restart refused' },
      ]);
    } finally {
      fake.uninstall();
    }
  });
});
