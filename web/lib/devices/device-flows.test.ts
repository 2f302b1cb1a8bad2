import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { createDeviceFlows } from './device-flows';
import { virtualMicDevice } from './virtual-mic-state';

let fake: FakeHost | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
  virtualMicDevice.reset();
});

describe('a set of device flows', () => {
  it.each<[string, boolean, string[]]>([
    ['no recording runs: the idle microphone and the mixer go', false, ['stopIdleMic', 'stopMixer', 'virtual_mic_uninstall']],
    ['a recording holds the mixer: only the idle microphone goes', true, ['stopIdleMic', 'virtual_mic_uninstall']],
  ])('a removal asks in the session\'s language; %s', async (_name, recording, steps) => {
    const done: string[] = [];
    fake = installFakeHost({
      virtual_mic_uninstall: () => (done.push('virtual_mic_uninstall'), null),
      'plugin:dialog|message': (args) => ((args as { buttons?: string[] }).buttons?.[0] ?? 'Ok'),
    });
    const flows = createDeviceFlows({
      t: () => (key) => `ko:${key}`,
      isRecording: () => recording,
      stopIdleMic: async () => void done.push('stopIdleMic'),
      stopMixer: async () => void done.push('stopMixer'),
    });
    await flows.removeVirtualMic();
    expect(done).toEqual(steps);
    const shown = fake.calls.filter((c) => c.command === 'plugin:dialog|message').map((c) => (c.args as { message: string }).message);
    expect(shown).toEqual(['ko:lcVirtualMicUninstallConfirm', 'ko:lcVirtualMicUninstallCompleteMessage']);
  });
});
