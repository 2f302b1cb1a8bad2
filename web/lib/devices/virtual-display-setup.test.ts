import { describe, expect, it } from 'vitest';
import type { VirtualDisplayPort } from './device-ports';
import { en, scriptedDialogs } from './testing/fake-ports';
import { setUpVirtualDisplay } from './virtual-display-setup';
import { onVirtualDisplayReady } from './virtual-display-ready';

type Step = 'ok' | { error: string };

function setUp(script: { installed: boolean | { error: string }; plugIn?: Step; move?: Step; install?: Step }, answers: boolean[] = []) {
  const calls: string[] = [];
  const act = async (name: string, step: Step = 'ok') => {
    calls.push(name);
    if (step !== 'ok') throw step.error;
  };
  const display: VirtualDisplayPort = {
    isInstalled: async () => {
      calls.push('isInstalled');
      if (typeof script.installed === 'object') throw script.installed.error;
      return script.installed;
    },
    install: () => act('install', script.install),
    plugIn: (connector, edid) => act(`plugIn ${connector} ${edid}`, script.plugIn),
    moveOffscreen: () => act('moveOffscreen', script.move),
  };
  const dialogs = scriptedDialogs(answers);
  const logged: string[] = [];
  let turnedOff = 0;
  const deps = {
    display, dialogs: dialogs.dialogs, t: en,
    turnFullscreenOff: () => { turnedOff += 1; },
    log: (message: string, error: unknown) => logged.push(`${message} ${String(error)}`),
  };
  return { deps, calls, dialogs, logged, turnedOff: () => turnedOff };
}

const PLUG = 'plugIn 0 0';

describe('fullscreen mode\'s switch-on', () => {
  it.each<[string, Parameters<typeof setUp>[0], boolean[], string[], boolean, string[]]>([
    ['installed already: plug-in, then the move', { installed: true }, [], ['isInstalled', PLUG, 'moveOffscreen'], false, []],
    ['no driver, confirmed: install, plug-in and move in this order', { installed: false }, [true],
      ['isInstalled', 'install', PLUG, 'moveOffscreen'], false, []],
    ['no driver, declined: the mode goes off and nothing else is called', { installed: false }, [false], ['isInstalled'], true, []],
    ['the install\'s reply is not examined, and its failure ends the flow', { installed: false, install: { error: 'elevation declined' } }, [true],
      ['isInstalled', 'install'], true, ['[Fullscreen] virtual display setup failed: elevation declined']],
    // The stand-in driver refuses a second monitor on a connector with ERROR_ALREADY_EXISTS.
    ['a connector that has its monitor already goes on to the move', { installed: true, plugIn: { error: 'DeviceIoControl(0x0030C004) failed: WIN32_ERROR(183)' } }, [],
      ['isInstalled', PLUG, 'moveOffscreen'], false, []],
    ['a refusal that says it exists goes on too', { installed: true, plugIn: { error: 'monitor already EXISTS' } }, [],
      ['isInstalled', PLUG, 'moveOffscreen'], false, []],
    ['any other plug-in refusal ends the flow', { installed: true, plugIn: { error: 'DeviceIoControl(0x0030C004) failed: WIN32_ERROR(31)' } }, [],
      ['isInstalled', PLUG], true, ['[Fullscreen] virtual display setup failed: DeviceIoControl(0x0030C004) failed: WIN32_ERROR(31)']],
    ['a failed move turns the mode off', { installed: true, move: { error: 'ChangeDisplaySettingsExW: DISP_CHANGE(-1)' } }, [],
      ['isInstalled', PLUG, 'moveOffscreen'], true, ['[Fullscreen] virtual display setup failed: ChangeDisplaySettingsExW: DISP_CHANGE(-1)']],
    ['a failed probe turns the mode off without a dialog', { installed: { error: 'no device' } }, [], ['isInstalled'], true,
      ['[Fullscreen] virtual display setup failed: no device']],
  ])('%s', async (_name, script, answers, calls, off, logged) => {
    const run = setUp(script, answers);
    let ready = 0;
    const unsubscribe = onVirtualDisplayReady(() => (ready += 1));
    await setUpVirtualDisplay(run.deps, new AbortController().signal);
    unsubscribe();
    expect(run.calls).toEqual(calls);
    expect(run.turnedOff()).toBe(off ? 1 : 0);
    // Only a monitor plugged in and parked is reported to the mirror.
    expect(ready).toBe(off ? 0 : 1);
    expect(run.logged).toEqual(logged);
    expect(run.dialogs.texts()).toEqual(script.installed === false ? [`ask: ${en('lcVirtualDisplayNotInstalled')}`] : []);
  });

  it('asks with the mode\'s title and labels', async () => {
    const run = setUp({ installed: false }, [false]);
    await setUpVirtualDisplay(run.deps, new AbortController().signal);
    expect(run.dialogs.shown).toEqual([{ ask: {
      text: en('lcVirtualDisplayNotInstalled'), title: en('lcFullscreenMode'), kind: 'info', okLabel: en('lcInstall'), cancelLabel: en('lcCancel'),
    } }]);
  });

  it.each<[string, 'ask' | 'install' | 'plugIn', string[]]>([
    ['switched off while asking', 'ask', ['isInstalled']],
    ['switched off during the install', 'install', ['isInstalled', 'install']],
    ['switched off during a failing plug-in', 'plugIn', ['isInstalled', 'install', PLUG]],
  ])('%s: no further call and nothing changed', async (_name, during, calls) => {
    const controller = new AbortController();
    const run = setUp({ installed: false, plugIn: { error: 'WIN32_ERROR(31)' } }, [true]);
    const { display, dialogs } = run.deps;
    const abortDuring = <A extends unknown[], T>(name: string, call: (...args: A) => Promise<T>) => (...args: A) => {
      if (name === during) controller.abort();
      return call(...args);
    };
    run.deps.display = { ...display, install: abortDuring('install', display.install), plugIn: abortDuring('plugIn', display.plugIn) };
    run.deps.dialogs = { ...dialogs, ask: abortDuring('ask', dialogs.ask) };
    await setUpVirtualDisplay(run.deps, controller.signal);
    expect(run.calls).toEqual(calls);
    expect(run.turnedOff()).toBe(0);
    expect(run.logged).toEqual([]);
  });
});
