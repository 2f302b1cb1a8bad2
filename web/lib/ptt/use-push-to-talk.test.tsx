import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import type { PushToTalkAction } from './session-calls';
import { usePushToTalk } from './use-push-to-talk';

const flush = () => act(async () => { for (let i = 0; i < 5; i++) await Promise.resolve(); });
const shortcutCalls = (host: ReturnType<typeof installFakeHost>) =>
  host.calls.filter((c) => c.command.startsWith('plugin:global-shortcut|')).map((c) => [c.command.split('|')[1], c.args]);

/** A host whose shortcut registry answers from its state; `taken`: an earlier page left the key registered. */
function hostWithRegistry(taken: boolean) {
  let registered = taken;
  const host = installFakeHost({
    'plugin:global-shortcut|is_registered': () => registered,
    'plugin:global-shortcut|register': () => ((registered = true), null),
    'plugin:global-shortcut|unregister': () => ((registered = false), null),
  });
  return { host, registered: () => registered };
}

function mount(enabled: boolean, recording = true) {
  const sent: PushToTalkAction[] = [];
  const hook = renderHook(
    ({ on, rec }) => usePushToTalk({ enabled: on, recording: rec, send: async (a) => (sent.push(a), true) }),
    { initialProps: { on: enabled, rec: recording } },
  );
  return { sent, hook };
}

afterEach(() => {
  cleanup();
  delete window.__VEMORA_HOST__;
});

describe('the talk key through the window', () => {
  it('real key events and blur reach the session; autorepeat sends nothing more', async () => {
    const { sent, hook } = mount(true);
    const down = new KeyboardEvent('keydown', { code: 'BracketRight', key: ']', cancelable: true });
    window.dispatchEvent(down);
    window.dispatchEvent(new KeyboardEvent('keydown', { code: 'BracketRight', key: ']', repeat: true }));
    window.dispatchEvent(new Event('blur'));
    window.dispatchEvent(new KeyboardEvent('keyup', { code: 'BracketRight', key: ']' }));
    await flush();
    expect(sent).toEqual(['start', 'stop']);
    expect(down.defaultPrevented).toBe(true);
    hook.unmount();
    window.dispatchEvent(new KeyboardEvent('keydown', { code: 'BracketRight', key: ']' }));
    expect(sent).toEqual(['start', 'stop']);
  });
});

describe('the system-wide talk key', () => {
  it('is registered only while push-to-talk is on, replacing an earlier page\'s registration', async () => {
    const { host } = hostWithRegistry(true);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { sent, hook } = mount(true);
    await flush();
    expect(shortcutCalls(host)).toEqual([
      ['is_registered', { shortcut: 'BracketRight' }],
      ['unregister', { shortcuts: ['BracketRight'] }],
      ['is_registered', { shortcut: 'BracketRight' }],
      ['register', { shortcuts: ['BracketRight'], handler: expect.any(Number) }],
    ]);
    const id = (host.calls.at(-1)!.args as { handler: number }).handler;
    host.emit('global-shortcut', { shortcut: 'BracketRight', id, state: 'Pressed' });
    host.emit('global-shortcut', { shortcut: 'BracketRight', id, state: 'Pressed' });
    host.emit('global-shortcut', { shortcut: 'BracketRight', id, state: 'Released' });
    await flush();
    expect(sent).toEqual(['start', 'stop']);

    hook.rerender({ on: false, rec: true });
    await flush();
    expect(shortcutCalls(host).at(-1)).toEqual(['unregister', { shortcuts: ['BracketRight'] }]);
    expect(console.log).toHaveBeenCalledWith('[PTT] global hotkey unregistered');
  });

  it('is taken only while a recording runs: the key of an idle program stays with the other programs', async () => {
    const { host, registered } = hostWithRegistry(false);
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { sent, hook } = mount(true, false);
    await flush();
    expect(shortcutCalls(host).map(([name]) => name)).toEqual(['is_registered']);
    expect(registered()).toBe(false);

    hook.rerender({ on: true, rec: true });
    await flush();
    expect(shortcutCalls(host).map(([name]) => name)).toEqual(['is_registered', 'is_registered', 'register']);
    expect(registered()).toBe(true);
    const id = (host.calls.at(-1)!.args as { handler: number }).handler;
    host.emit('global-shortcut', { shortcut: 'BracketRight', id, state: 'Pressed' });
    await flush();
    expect(sent).toEqual(['start']);

    // The recording ends with the key held: the registration goes, and so does the press.
    hook.rerender({ on: true, rec: false });
    await flush();
    expect(registered()).toBe(false);
    expect(sent).toEqual(['start', 'stop']);
    expect(hook.result.current.isHeld()).toBe(false);

    // The next recording's first press counts.
    hook.rerender({ on: true, rec: true });
    await flush();
    const next = (host.calls.at(-1)!.args as { handler: number }).handler;
    host.emit('global-shortcut', { shortcut: 'BracketRight', id: next, state: 'Pressed' });
    await flush();
    expect(sent).toEqual(['start', 'stop', 'start']);
  });

  it('an idle page gives back the key that an earlier page left taken', async () => {
    const { host, registered } = hostWithRegistry(true);
    mount(true, false);
    await flush();
    expect(registered()).toBe(false);
    expect(shortcutCalls(host).map(([name]) => name)).toEqual(['is_registered', 'unregister']);
  });

  it('in Meeting Record Mode nothing is registered; a refused registration is logged and the page key still works', async () => {
    const { host: off } = hostWithRegistry(false);
    mount(false);
    await flush();
    expect(shortcutCalls(off).map(([name]) => name)).toEqual(['is_registered']);

    installFakeHost({ 'plugin:global-shortcut|register': { error: 'shortcut "BracketRight" is already registered' } });
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { sent } = mount(true);
    await flush();
    expect(error).toHaveBeenCalledWith('[PTT] failed to register global hotkey:', 'shortcut "BracketRight" is already registered');
    window.dispatchEvent(new KeyboardEvent('keydown', { code: 'BracketRight', key: ']' }));
    await flush();
    expect(sent).toEqual(['start']);
  });

  it('going away before the registration answered undoes it', async () => {
    let answer: (v: null) => void = () => {};
    const host = installFakeHost({ 'plugin:global-shortcut|register': () => new Promise((r) => { answer = r; }) });
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const { hook } = mount(true);
    await flush();
    hook.unmount();
    answer(null);
    await flush();
    expect(shortcutCalls(host).map(([name]) => name)).toEqual(['is_registered', 'is_registered', 'register', 'unregister']);
  });
});
