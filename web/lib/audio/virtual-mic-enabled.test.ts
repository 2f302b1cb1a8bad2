import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost, type FakeReply } from '@/lib/host/testing/fake-host';
import { resetSessionSeams, sessionSeams } from '@/lib/session';
import { followVirtualMicDriver } from './virtual-mic-enabled';

let fake: FakeHost | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
  resetSessionSeams();
});

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the mixer runs while recording only when the virtual microphone is there', () => {
  it.each<[string, FakeReply | null, boolean]>([
    ['the driver is loaded', { value: true }, true],
    ['the driver is not loaded', { value: false }, false],
    ['the check fails', { error: 'no driver' }, false],
    ['a malformed answer', { value: 'yes' }, false],
    ['outside the desktop app', null, false],
  ])('%s', async (_name, reply, enabled) => {
    if (reply) fake = installFakeHost({ virtual_mic_is_loaded: reply });
    const undo = followVirtualMicDriver();
    await settled();
    expect(sessionSeams().isVirtualMicEnabled()).toBe(enabled);
    expect(sessionSeams().isVirtualMicInstalled()).toBe(false);
    undo();
    expect(sessionSeams().isVirtualMicEnabled()).toBe(false);
  });
});
