import { describe, expect, it } from 'vitest';
import type { InstallResult } from '@/lib/host/commands';
import {
  gateShown, MIC_AUTHORIZED_KEY, PermissionGateModel, VMIC_DEFERRED_KEY, VMIC_INSTALL_FAILED_KEY, type GateStorage,
} from './permission-gate';
import { en, scriptedDialogs, scriptedDriver, type Probe } from './testing/fake-ports';

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  const storage: GateStorage = {
    getItem: (k) => items.get(k) ?? null,
    setItem: (k, v) => void items.set(k, v),
    removeItem: (k) => void items.delete(k),
  };
  return { storage, items };
}

function gate(probes: Probe[], options: { stored?: Record<string, string>; install?: InstallResult | { error: string }; active?: boolean } = {}) {
  const { driver, calls } = scriptedDriver(probes, options.install);
  const dialogs = scriptedDialogs();
  const store = memoryStorage(options.stored);
  let reports = 0;
  let slept = 0;
  const model = new PermissionGateModel({
    active: options.active ?? true,
    driver,
    dialogs: dialogs.dialogs,
    t: () => en,
    storage: store.storage,
    sleep: async (ms) => { slept += ms; },
    reportInstalled: () => { reports += 1; },
    log: () => {},
  });
  return { model, calls, dialogs, items: store.items, storage: store.storage, reports: () => reports, slept: () => slept };
}

const FAILED_AND_DEFERRED = { [VMIC_INSTALL_FAILED_KEY]: '1', [VMIC_DEFERRED_KEY]: '1' };

describe('the permission gate', () => {
  it.each<[string, Probe[], Record<string, string>, boolean, { virtualMic: string; allGranted: boolean; shown: boolean }]>([
    ['no driver: the gate blocks the page', [false], {}, true, { virtualMic: 'needed', allGranted: false, shown: true }],
    ['a failed probe counts as no driver', [{ error: 'busy' }], {}, true, { virtualMic: 'needed', allGranted: false, shown: true }],
    ['a stored deferral lets the user through', [false], FAILED_AND_DEFERRED, true, { virtualMic: 'needed', allGranted: true, shown: false }],
    ['the driver found: granted, and both stored flags go', [true], FAILED_AND_DEFERRED, true, { virtualMic: 'granted', allGranted: true, shown: false }],
    ['outside the desktop app nothing is asked', [false], {}, false, { virtualMic: 'needed', allGranted: true, shown: false }],
  ])('%s', async (_name, probes, stored, active, want) => {
    const g = gate(probes, { stored, active });
    expect(g.model.get().ready).toBe(false);
    await g.model.check();
    const v = g.model.get();
    expect({ virtualMic: v.virtualMic, allGranted: v.allGranted, shown: gateShown(v) }).toEqual(want);
    expect(v.ready).toBe(active);
    if (want.virtualMic === 'granted') expect([...g.items.keys()]).toEqual([]);
    expect(g.calls.includes('isLoaded')).toBe(active);
  });

  it('a failed install, "Later" and "Install later" pass the gate, which stays passed after a restart until the driver is found', async () => {
    const g = gate([false], { install: { installed: false, message: 'pnputil failed: 5' } });
    await g.model.check();
    await g.model.grantVirtualMic();
    expect(g.dialogs.texts()).toEqual([`error: ${en('lcVirtualMicInstallFailed')}pnputil failed: 5`]);
    expect(g.model.get()).toMatchObject({ virtualMicInstallFailed: true, virtualMicDeferred: false, allGranted: false, busy: null });
    expect(g.items.get(VMIC_INSTALL_FAILED_KEY)).toBe('1');
    g.model.deferVirtualMic();
    expect(g.model.get().allGranted).toBe(true);

    // The next start reads the stored deferral.
    const restarted = gate([false], { stored: Object.fromEntries(g.items) });
    await restarted.model.check();
    expect(gateShown(restarted.model.get())).toBe(false);

    // A later start finds the driver: both flags are removed.
    const found = gate([true], { stored: Object.fromEntries(g.items) });
    await found.model.check();
    expect(found.items.has(VMIC_DEFERRED_KEY) || found.items.has(VMIC_INSTALL_FAILED_KEY)).toBe(false);
    expect(found.model.get().virtualMic).toBe('granted');
  });

  it('"Install later" is not offered before an install failed', async () => {
    const g = gate([false]);
    await g.model.check();
    g.model.deferVirtualMic();
    expect(g.model.get().allGranted).toBe(false);
    expect(g.items.has(VMIC_DEFERRED_KEY)).toBe(false);
  });

  it.each<[string, Probe[], InstallResult | { error: string }, string[], number, string[]]>([
    ['loaded already: nothing is installed and the installation is reported', [false, true], { installed: true, message: '' }, [], 1, ['isLoaded', 'isLoaded']],
    ['installed, the device shows at the third check', [false, false, false, false, true], { installed: true, message: '' }, [], 1,
      ['isLoaded', 'isLoaded', 'install', 'isLoaded', 'isLoaded', 'isLoaded']],
    ['installed, never shows within ten checks', [false], { installed: true, message: '' }, [`error: ${en('lcVirtualMicInstallFailed')}${en('lcVirtualMicReinstallVerifyFailed')}`], 0,
      ['isLoaded', 'isLoaded', 'install', ...Array(10).fill('isLoaded')]],
    ['not installed without a message', [false], { installed: false, message: '' }, [`error: ${en('lcVirtualMicInstallFailed')}${en('lcVirtualMicReinstallVerifyFailed')}`], 0,
      ['isLoaded', 'isLoaded', 'install']],
    ['the runner refused', [false], { error: 'Request dismissed' }, [`error: ${en('lcVirtualMicInstallFailed')}Request dismissed`], 0,
      ['isLoaded', 'isLoaded', 'install']],
  ])('grant: %s', async (_name, probes, install, dialogs, reports, calls) => {
    const g = gate(probes, { install, stored: { [VMIC_INSTALL_FAILED_KEY]: '1' } });
    await g.model.check();
    await g.model.grantVirtualMic();
    expect(g.dialogs.texts()).toEqual(dialogs);
    expect(g.reports()).toBe(reports);
    expect(g.calls).toEqual(calls);
    expect(g.model.get().virtualMic).toBe(reports ? 'granted' : 'needed');
    expect(g.items.get(VMIC_INSTALL_FAILED_KEY)).toBe(reports ? undefined : '1');
  });

  it('a grant holds off a second grant and every check until it ends', async () => {
    const g = gate([false, false, true]);
    let release: (r: InstallResult) => void = () => {};
    g.model['deps'].driver.install = () => new Promise((resolve) => { release = resolve; });
    const first = g.model.grantVirtualMic();
    expect(g.model.get().busy).toBe('virtual_mic');
    await Promise.resolve();
    await g.model.grantVirtualMic();
    await g.model.check();
    await g.model.recheck();
    const before = g.calls.length;
    release({ installed: true, message: '' });
    await first;
    expect(g.calls.slice(0, before)).toEqual(['isLoaded']);
    expect(g.model.get()).toMatchObject({ busy: null, virtualMic: 'granted' });
  });

  it('re-check shows its busy state while it runs; reopen and proceed open and close the gate', async () => {
    const g = gate([true]);
    const check = g.model.recheck();
    expect(g.model.get().busy).toBe('recheck');
    await check;
    expect(g.model.get().busy).toBeNull();
    expect(gateShown(g.model.get())).toBe(false);
    g.model.reopen();
    expect(gateShown(g.model.get())).toBe(true);
    g.model.proceed();
    expect(gateShown(g.model.get())).toBe(false);
  });

  it.each<[string, string | null, string | null]>([
    ['granted', null, '1'],
    ['granted', '1', '1'],
    ['denied', '1', null],
    ['prompt', '1', '1'],
    ['checking', null, null],
  ])('the microphone permission "%s" with the key at %s leaves it at %s', (permission, stored, want) => {
    const g = gate([false], { stored: stored === null ? {} : { [MIC_AUTHORIZED_KEY]: stored } });
    g.model.notePermission(permission);
    expect(g.items.get(MIC_AUTHORIZED_KEY) ?? null).toBe(want);
  });

  it('a storage that throws leaves the values in memory', async () => {
    const g = gate([false], { install: { error: 'no' } });
    const broken: GateStorage = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); }, removeItem: () => { throw new Error('denied'); } };
    g.model['deps'].storage = broken;
    await g.model.check();
    await g.model.grantVirtualMic();
    g.model.deferVirtualMic();
    expect(g.model.get()).toMatchObject({ virtualMicInstallFailed: true, virtualMicDeferred: true, allGranted: true });
  });
});
