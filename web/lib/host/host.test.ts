import { afterEach, describe, expect, it } from 'vitest';
import { allowedCommands } from '@/e2e/standins/allowed-commands';
import {
  allWindows, ask, checkUpdate, currentWindow, downloadAndInstallUpdate, emit, emitTo, exitApp, globalShortcut, hostApp,
  inDesktopShell, invoke, invokeCommand, listen, message, relaunch, wavDumpWrite, webview, windowByLabel,
} from './index';
import { protectedStore } from './protected-store';
import { callErrors, readBridgeContract } from './testing/bridge-contract';
import { installFakeHost, type FakeHost } from './testing/fake-host';

let fake: FakeHost | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
});

// What the host admits and reads: its allowed-command set and the bridge's contract, the data
// files it embeds.
const contract = readBridgeContract();

describe('host operations send names, argument keys and types the host admits and reads', () => {
  const w = currentWindow();
  const main = windowByLabel('main');
  const cases: Array<[string, () => Promise<unknown>, string, unknown]> = [
    ['all windows', () => allWindows(), 'plugin:window|get_all_windows', {}],
    ['a query on the calling window carries no label', () => w.scaleFactor(), 'plugin:window|scale_factor', {}],
    ['a query on a named window carries its label', () => main.outerPosition(), 'plugin:window|outer_position', { label: 'main' }],
    ['monitor at a point', () => w.monitorFromPoint(10, -20), 'plugin:window|monitor_from_point', { x: 10, y: -20 }],
    ['state query', () => w.isAlwaysOnTop(), 'plugin:window|is_always_on_top', {}],
    ['boolean change', () => main.setIgnoreCursorEvents(true), 'plugin:window|set_ignore_cursor_events', { label: 'main', value: true }],
    ['minimum size', () => w.setMinSize({ width: 400, height: 270 }), 'plugin:window|set_min_size', { value: { width: 400, height: 270 } }],
    ['no maximum size', () => w.setMaxSize(null), 'plugin:window|set_max_size', { value: null }],
    ['position', () => w.setPosition({ x: -5, y: 7 }), 'plugin:window|set_position', { value: { x: -5, y: 7 } }],
    ['resize drag', () => w.startResizeDragging('NorthEast'), 'plugin:window|start_resize_dragging', { value: 'NorthEast' }],
    ['drag', () => w.startDragging(), 'plugin:window|start_dragging', {}],
    ['title-bar double click', () => w.toggleMaximize(), 'plugin:window|internal_toggle_maximize', {}],
    ['emit', () => emit('lc-x', { a: 1 }), 'plugin:event|emit', { event: 'lc-x', payload: { a: 1 } }],
    ['emit to', () => emitTo('main', 'lc-x', 2), 'plugin:event|emit_to', { target: 'main', event: 'lc-x', payload: 2 }],
    ['app version', () => hostApp.version(), 'plugin:app|version', {}],
    ['framework version', () => hostApp.frameworkVersion(), 'plugin:app|framework_version', {}],
    ['zoom', () => webview.setZoom(1.25), 'plugin:webview|set_webview_zoom', { value: 1.25 }],
    ['devtools', () => webview.toggleDevtools(), 'plugin:webview|internal_toggle_devtools', {}],
    ['exit', () => exitApp(3), 'plugin:process|exit', { code: 3 }],
    ['restart', () => relaunch(), 'plugin:process|restart', {}],
    ['update check', () => checkUpdate(), 'plugin:updater|check', {}],
    ['message with only its text', () => message('hi'), 'plugin:dialog|message', { message: 'hi' }],
    ['message with options', () => message('hi', { title: 'T', kind: 'warning', okLabel: 'Yes' }), 'plugin:dialog|message',
      { message: 'hi', title: 'T', kind: 'warning', okLabel: 'Yes' }],
    ['question', () => ask('Install?', { title: 'T', kind: 'info', okLabel: 'Install', cancelLabel: 'Later' }),
      'plugin:dialog|message', { message: 'Install?', title: 'T', kind: 'info', buttons: ['Install', 'Later'] }],
    ['question with default labels', () => ask('Sure?'), 'plugin:dialog|message', { message: 'Sure?', buttons: ['Ok', 'Cancel'] }],
    ['shortcut query', () => globalShortcut.isRegistered('F8'), 'plugin:global-shortcut|is_registered', { shortcut: 'F8' }],
    ['unregister takes a list', () => globalShortcut.unregister('F8'), 'plugin:global-shortcut|unregister', { shortcuts: ['F8'] }],
    ['protected store read', () => protectedStore.read('cookie_accessToken'), 'plugin:protected-store|read', { key: 'cookie_accessToken' }],
    ['protected store write', () => protectedStore.write('cookie_refreshToken', 'r'), 'plugin:protected-store|write',
      { key: 'cookie_refreshToken', value: 'r' }],
    ['protected store remove', () => protectedStore.remove('cookie_accessToken_exp'), 'plugin:protected-store|remove',
      { key: 'cookie_accessToken_exp' }],
    ['application command', () => invokeCommand('set_window_geometry', { x: 1, y: 2, width: 3, height: 4 }),
      'set_window_geometry', { x: 1, y: 2, width: 3, height: 4 }],
    ['application command without arguments', () => invokeCommand('get_app_channel'), 'get_app_channel', {}],
  ];

  const admitted = new Set(allowedCommands());
  it.each(cases)('%s', async (_name, call, command, args) => {
    fake = installFakeHost();
    await call();
    expect(fake.calls).toStrictEqual([{ command, args, options: undefined }]);
    if (command.startsWith('plugin:')) expect(admitted.has(command)).toBe(true);
    expect(callErrors(contract, command, args)).toEqual([]);
  });

  it.each([
    ['the OK label', 'Install', true],
    ['the cancel label', 'Later', false],
  ])('a question answered with %s resolves %s', async (_name, chosen, expected) => {
    fake = installFakeHost({ 'plugin:dialog|message': { value: chosen } });
    await expect(ask('Install?', { okLabel: 'Install', cancelLabel: 'Later' })).resolves.toBe(expected);
  });

  it('sends raw bytes with the stream-id header', async () => {
    fake = installFakeHost();
    const bytes = new Float32Array([0.5, -0.5]);
    await wavDumpWrite('s1', bytes);
    expect(fake.calls).toEqual([{ command: 'wav_dump_write', args: bytes, options: { headers: { 'stream-id': 's1' } } }]);
    expect(callErrors(contract, 'wav_dump_write', bytes)).toEqual([]);
  });
});

describe('bridge', () => {
  it('passes replies and refusals through unchanged', async () => {
    fake = installFakeHost({
      'plugin:window|inner_size': { value: { width: 1000, height: 480 } },
      'plugin:window|show': { error: 'Command plugin:window|show not allowed by ACL' },
    });
    await expect(currentWindow().innerSize()).resolves.toEqual({ width: 1000, height: 480 });
    await expect(currentWindow().show()).rejects.toBe('Command plugin:window|show not allowed by ACL');
  });

  it('outside the desktop shell sends nothing and rejects', async () => {
    expect(inDesktopShell()).toBe(false);
    await expect(invoke('get_cursor_position')).rejects.toMatch(/not in the desktop shell/);
    await expect(listen('audio-chunk', () => {})).rejects.toMatch(/not in the desktop shell/);
  });

  it('delivers events to listeners until they unlisten', async () => {
    fake = installFakeHost();
    expect(inDesktopShell()).toBe(true);
    const seen: unknown[] = [];
    const unlisten = await listen('window-moved', (e) => seen.push(e.payload));
    fake.emit('window-moved', { x: 1, y: 2 });
    await unlisten();
    fake.emit('window-moved', { x: 3, y: 4 });
    expect(seen).toEqual([{ x: 1, y: 2 }]);
  });
});

describe('the update download', () => {
  it('names a progress event the host accepts, hears it until the install answers, and sends keys the host reads', async () => {
    const seen: unknown[] = [];
    fake = installFakeHost({
      'plugin:updater|download_and_install': (args) => {
        fake!.emit((args as { onEvent: string }).onEvent, { event: 'Finished' });
        return null;
      },
    });
    await downloadAndInstallUpdate(4, (e) => seen.push(e));
    const [call] = fake.calls;
    const args = call.args as { rid: number; onEvent: string };
    expect(call.command).toBe('plugin:updater|download_and_install');
    expect(args.rid).toBe(4);
    expect(args.onEvent).toMatch(/^update-progress-[0-9a-z]{1,32}$/);
    expect(seen).toEqual([{ event: 'Finished' }]);
    expect(fake.listenerCount(args.onEvent)).toBe(0);
    expect(new Set(allowedCommands()).has(call.command)).toBe(true);
    expect(callErrors(contract, call.command, args)).toEqual([]);
  });
});

describe('global shortcuts', () => {
  it('route presses to the handler registered for them', async () => {
    fake = installFakeHost();
    const f8: string[] = [];
    const f9: string[] = [];
    await globalShortcut.register('F8', (e) => f8.push(e.state));
    await globalShortcut.register(['F9'], (e) => f9.push(e.state));
    const [first, second] = fake.calls.filter((c) => c.command === 'plugin:global-shortcut|register');
    const idOf = (c: typeof first) => (c.args as { handler: number }).handler;
    expect(first.args).toMatchObject({ shortcuts: ['F8'] });
    expect(idOf(first)).not.toBe(idOf(second));

    fake.emit('global-shortcut', { shortcut: 'F8', id: idOf(first), state: 'Pressed' });
    fake.emit('global-shortcut', { shortcut: 'F8', id: idOf(first), state: 'Released' });
    fake.emit('global-shortcut', { shortcut: 'F9', id: idOf(second), state: 'Pressed' });
    expect(f8).toEqual(['Pressed', 'Released']);
    expect(f9).toEqual(['Pressed']);

    await globalShortcut.unregisterAll();
    expect(fake.listenerCount('global-shortcut')).toBe(0);
  });

  it('drop their listener when the host refuses the registration', async () => {
    fake = installFakeHost({ 'plugin:global-shortcut|register': { error: 'HotKey already registered' } });
    await expect(globalShortcut.register('F8', () => {})).rejects.toBe('HotKey already registered');
    expect(fake.listenerCount('global-shortcut')).toBe(0);
  });
});
