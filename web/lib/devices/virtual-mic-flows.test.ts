import { describe, expect, it } from 'vitest';
import type { InstallResult } from '@/lib/host/commands';
import { en, scriptedDialogs, scriptedDriver, type Probe } from './testing/fake-ports';
import { ensureVirtualMicInstalled, reinstallVirtualMic, removeVirtualMic, type VirtualMicFlowDeps } from './virtual-mic-flows';

interface Recorded {
  installed: boolean | null;
  enabled: boolean | null;
  checkFinished: boolean;
  busy: Array<string | null>;
  slept: number;
  copied: string[];
  bridgeStops: number;
}

function setUp(probes: Probe[], answers: boolean[], options: { install?: InstallResult | { error: string }; diagnose?: string | { error: string } } = {}) {
  const { driver, calls } = scriptedDriver(probes, options.install);
  if (options.diagnose !== undefined) {
    const answer = options.diagnose;
    driver.diagnose = async () => {
      calls.push('diagnose');
      if (typeof answer === 'object') throw answer.error;
      return answer;
    };
  }
  const dialogs = scriptedDialogs(answers);
  const seen: Recorded = { installed: null, enabled: null, checkFinished: false, busy: [], slept: 0, copied: [], bridgeStops: 0 };
  const deps: VirtualMicFlowDeps = {
    driver,
    dialogs: dialogs.dialogs,
    t: en,
    state: {
      setInstalled: (v) => { seen.installed = v; },
      setInstallCheckFinished: () => { seen.checkFinished = true; },
      setEnabled: (v) => { seen.enabled = v; },
      setBusyText: (text) => { seen.busy.push(text); },
    },
    copyText: async (text) => { seen.copied.push(text); },
    sleep: async (ms) => { seen.slept += ms; },
    stopIdleMicBridge: async () => { seen.bridgeStops += 1; },
  };
  return { deps, calls, dialogs, seen };
}

const NOT_INSTALLED = `ask: ${en('lcVirtualMicNotInstalled')}`;
const COMPLETE = `info: ${en('lcVirtualMicInstallComplete')}`;
const NOT_REGISTERED = `ask: ${en('lcVirtualMicNotRegistered')}`;

describe('ensureVirtualMicInstalled', () => {
  it.each<[string, Probe[], boolean[], { install?: InstallResult | { error: string }; diagnose?: string | { error: string } }, boolean, string[], number]>([
    ['loaded already: no dialog at all', [true], [], {}, true, [], 0],
    ['the user cancels', [false], [false], {}, false, [NOT_INSTALLED], 0],
    // The device shows at the sixth check, after five pauses of a second.
    ['the device needs 5 s to appear', [false, false, false, false, false, false, true], [true], {}, true, [NOT_INSTALLED, COMPLETE], 5000],
    ['the reply of the install is not examined', [false, true], [true], { install: { installed: false, message: 'nope' } }, true, [NOT_INSTALLED, COMPLETE], 0],
    ['a failed install whose device is loaded afterwards answers true silently', [false, true], [true], { install: { error: 'pkexec declined' } }, true, [NOT_INSTALLED], 0],
    ['a failed install without the device shows the host text', [false], [true], { install: { error: 'pkexec declined' } }, false,
      [NOT_INSTALLED, `error: ${en('lcVirtualMicInstallFailed')}pkexec declined`], 0],
    ['never registered, diagnostics declined', [false], [true, false], {}, false, [NOT_INSTALLED, NOT_REGISTERED], 12000],
    ['never registered, the report previewed', [false], [true, true], { diagnose: 'x'.repeat(1600) }, false,
      [NOT_INSTALLED, NOT_REGISTERED, `info: ${en('lcDiagnosticsCopied')}${'x'.repeat(1500)}`], 12000],
    ['never registered, the diagnosis fails', [false], [true, true], { diagnose: { error: 'no tool' } }, false,
      [NOT_INSTALLED, NOT_REGISTERED, `error: ${en('lcDiagnosticsCommandFailed')}no tool`], 12000],
  ])('%s', async (_name, probes, answers, options, want, dialogs, slept) => {
    const run = setUp(probes, answers, options);
    await expect(ensureVirtualMicInstalled(run.deps)).resolves.toBe(want);
    expect(run.dialogs.texts()).toEqual(dialogs);
    expect(run.seen.slept).toBe(slept);
    if (want) expect(run.seen).toMatchObject({ installed: true, checkFinished: true });
    // The progress box is up exactly while the install and its checks run.
    const asked = answers[0] === true && probes[0] !== true;
    expect(run.seen.busy).toEqual(asked ? [en('lcVirtualMicInstalling'), null] : []);
    expect(run.calls.includes('install')).toBe(asked);
  });

  it('the install dialog asks with the flow\'s title and labels, and the report goes to the clipboard', async () => {
    const run = setUp([false], [true, true], { diagnose: 'REPORT' });
    await ensureVirtualMicInstalled(run.deps);
    expect(run.dialogs.shown[0]).toEqual({ ask: {
      text: en('lcVirtualMicNotInstalled'), title: en('lcVirtualMicInstall'), kind: 'info', okLabel: en('lcInstall'), cancelLabel: en('lcCancel'),
    } });
    expect(run.dialogs.shown[2]).toEqual({ message: { text: `${en('lcDiagnosticsCopied')}REPORT`, title: en('lcDiagnosticsReport'), kind: 'info' } });
    expect(run.seen.copied).toEqual(['REPORT']);
  });

  it('a clipboard that refuses does not stop the preview', async () => {
    const run = setUp([false], [true, true], { diagnose: 'REPORT' });
    run.deps.copyText = async () => { throw new Error('NotAllowedError'); };
    await ensureVirtualMicInstalled(run.deps);
    expect(run.dialogs.texts().at(-1)).toBe(`info: ${en('lcDiagnosticsCopied')}REPORT`);
  });
});

describe('reinstallVirtualMic', () => {
  it.each<[string, Probe[], boolean, InstallResult | { error: string } | undefined, string[], boolean | null, number]>([
    ['cancelled: nothing happens', [true], false, undefined, [], null, 0],
    ['loaded after two rounds', [false, true], true, undefined, [`info: ${en('lcVirtualMicReinstallCompleteMessage')}`], true, 2000],
    ['never loaded: the verification warning', [false], true, undefined, [`warning: ${en('lcVirtualMicReinstallVerifyFailed')}`], false, 12000],
    ['the install fails', [true], true, { error: 'elevation declined' }, [`error: ${en('lcVirtualMicReinstallFailed')}elevation declined`], true, 0],
  ])('%s', async (_name, probes, confirm, install, dialogs, installed, slept) => {
    const run = setUp(probes, [confirm], { install });
    await reinstallVirtualMic(run.deps);
    expect(run.dialogs.texts().slice(1)).toEqual(dialogs);
    expect(run.seen.installed).toBe(installed);
    expect(run.seen.slept).toBe(slept);
    expect(run.seen.bridgeStops).toBe(confirm ? 1 : 0);
    expect(run.seen.busy).toEqual(confirm ? [en('lcVirtualMicReinstalling'), null] : []);
  });
});

describe('removeVirtualMic', () => {
  it.each<[string, boolean, boolean, string[], { installed: boolean | null; enabled: boolean | null }]>([
    ['cancelled: nothing happens', false, false, [], { installed: null, enabled: null }],
    ['removed: installed and enabled go off', true, false, [`info: ${en('lcVirtualMicUninstallCompleteMessage')}`], { installed: false, enabled: false }],
    ['the removal fails: the probe decides', true, true, [`error: ${en('lcVirtualMicUninstallFailed')}still running`], { installed: true, enabled: null }],
  ])('%s', async (_name, confirm, fails, dialogs, want) => {
    const run = setUp([true], [confirm]);
    if (fails) run.deps.driver.uninstall = async () => { throw 'still running'; };
    await removeVirtualMic(run.deps);
    expect(run.dialogs.texts().slice(1)).toEqual(dialogs);
    expect({ installed: run.seen.installed, enabled: run.seen.enabled }).toEqual(want);
    expect(run.seen.bridgeStops).toBe(confirm ? 1 : 0);
  });
});

