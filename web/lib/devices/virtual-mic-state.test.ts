import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import { VMIC_INSTALLED_EVENT, virtualMicDevice } from './virtual-mic-state';

afterEach(() => virtualMicDevice.reset());

describe('until the device flows answer, the virtual microphone is in the safe state a user meets', () => {
  const report = (detail: unknown) => window.dispatchEvent(new CustomEvent(VMIC_INSTALLED_EVENT, { detail }));
  const state = () => {
    const { installed, installCheckFinished, enabled } = virtualMicDevice.get();
    return { installed, checkFinished: installCheckFinished, enabled };
  };

  it.each<[string, boolean, string | null, unknown[], { installed: boolean; checkFinished: boolean; enabled: boolean }]>([
    // Unchecked until the device flows' first check answers: the mode is not switched off on a guess.
    ['the desktop app before its check', true, '1', [], { installed: false, checkFinished: false, enabled: false }],
    ['a browser takes the stored switch', false, '1', [], { installed: false, checkFinished: false, enabled: true }],
    ['a browser without it', false, null, [], { installed: false, checkFinished: false, enabled: false }],
    ['the gate reports an installation', true, null, [{ installed: true }], { installed: true, checkFinished: true, enabled: true }],
    ['reports without an installation', true, null, [{ installed: false }, null, 'yes', { installed: 'true' }], { installed: false, checkFinished: false, enabled: false }],
  ])('%s', (_name, shell, stored, reports, want) => {
    if (stored !== null) window.localStorage.setItem('lc_virtual_mic_enabled', stored);
    const fake = shell ? installFakeHost() : undefined;
    try {
      virtualMicDevice.reset();
      reports.forEach(report);
      expect(state()).toEqual(want);
      if (want.enabled && shell) expect(window.localStorage.getItem('lc_virtual_mic_enabled')).toBe('1');
    } finally {
      fake?.uninstall();
      window.localStorage.clear();
    }
  });
});
