// The virtual microphone's install check, reinstall and removal: each asks the user, keeps the
// progress box up while the host works, then checks that the device really shows and reports
// the outcome in a host dialog.
import { errorText, type DialogPort, type TextLookup, type VirtualMicDriverPort } from './device-ports';
import { ignoreError } from '@/lib/errors/ignore-error';

export const INSTALL_CHECKS = 12;
export const REINSTALL_CHECKS = 12;
export const CHECK_PAUSE_MS = 1000;
const DIAGNOSTICS_PREVIEW_CHARS = 1500;

export interface VirtualMicStatePort {
  setInstalled(installed: boolean): void;
  setInstallCheckFinished(): void;
  setEnabled(enabled: boolean): void;
  setBusyText(text: string | null): void;
}

export interface VirtualMicFlowDeps {
  driver: VirtualMicDriverPort;
  dialogs: DialogPort;
  t: TextLookup;
  state: VirtualMicStatePort;
  copyText(text: string): Promise<void>;
  sleep(ms: number): Promise<void>;
  /** Releases the idle microphone pass-through and stops the mixer. */
  stopIdleMicBridge(): Promise<void>;
}

/** Whether the driver is loaded; a failed probe counts as not loaded. */
export async function probeLoaded(driver: Pick<VirtualMicDriverPort, 'isLoaded'>): Promise<boolean> {
  try {
    return (await driver.isLoaded()) === true;
  } catch {
    return false;
  }
}

async function settleInstalled(deps: VirtualMicFlowDeps): Promise<boolean> {
  const loaded = await probeLoaded(deps.driver);
  deps.state.setInstalled(loaded);
  deps.state.setInstallCheckFinished();
  return loaded;
}

async function waitUntilLoaded(deps: VirtualMicFlowDeps): Promise<boolean> {
  for (let check = 1; check <= INSTALL_CHECKS; check++) {
    if (await probeLoaded(deps.driver)) return true;
    await deps.sleep(CHECK_PAUSE_MS);
  }
  return false;
}

async function offerDiagnostics(deps: VirtualMicFlowDeps): Promise<void> {
  const { t, dialogs } = deps;
  const view = await dialogs.ask({
    text: t('lcVirtualMicNotRegistered'), title: t('lcVirtualMic'), kind: 'warning',
    okLabel: t('lcViewDiagnostics'), cancelLabel: t('lcClose'),
  });
  if (!view) return;
  let report: string;
  try {
    report = await deps.driver.diagnose();
  } catch (error) {
    await dialogs.message({ text: t('lcDiagnosticsCommandFailed') + errorText(error), kind: 'error' });
    return;
  }
  await deps.copyText(report).catch((error) => ignoreError('the box below shows the start of the report all the same', error));
  await dialogs.message({
    text: t('lcDiagnosticsCopied') + String(report).slice(0, DIAGNOSTICS_PREVIEW_CHARS),
    title: t('lcDiagnosticsReport'), kind: 'info',
  });
}

/** True when the virtual microphone is (now) installed; asks before installing it. */
export async function ensureVirtualMicInstalled(deps: VirtualMicFlowDeps): Promise<boolean> {
  const { t, dialogs, state } = deps;
  try {
    if (await probeLoaded(deps.driver)) {
      state.setInstalled(true);
      state.setInstallCheckFinished();
      return true;
    }
    const install = await dialogs.ask({
      text: t('lcVirtualMicNotInstalled'), title: t('lcVirtualMicInstall'), kind: 'info',
      okLabel: t('lcInstall'), cancelLabel: t('lcCancel'),
    });
    if (!install) return false;
    let loaded: boolean;
    state.setBusyText(t('lcVirtualMicInstalling'));
    try {
      await deps.driver.install();
      loaded = await waitUntilLoaded(deps);
    } finally {
      state.setBusyText(null);
    }
    if (!loaded) {
      await offerDiagnostics(deps);
      return false;
    }
    state.setInstalled(true);
    state.setInstallCheckFinished();
    await dialogs.message({ text: t('lcVirtualMicInstallComplete'), title: t('lcVirtualMic'), kind: 'info' });
    return true;
  } catch (error) {
    if (await settleInstalled(deps)) return true;
    await dialogs.message({ text: t('lcVirtualMicInstallFailed') + errorText(error), kind: 'error' }).catch((error) => ignoreError('a box that cannot show has nowhere else to tell the failure', error));
    return false;
  }
}

/** The settings panel's reinstall: asks, reinstalls, checks the device and reports. */
export async function reinstallVirtualMic(deps: VirtualMicFlowDeps): Promise<void> {
  const { t, dialogs, state } = deps;
  const go = await dialogs.ask({
    text: t('lcVirtualMicReinstallConfirm'), title: t('lcReinstall'), kind: 'info',
    okLabel: t('lcReinstall'), cancelLabel: t('lcCancel'),
  });
  if (!go) return;
  try {
    let loaded = false;
    state.setBusyText(t('lcVirtualMicReinstalling'));
    try {
      await deps.stopIdleMicBridge();
      state.setInstalled(false);
      await deps.driver.install();
      for (let round = 1; round <= REINSTALL_CHECKS && !loaded; round++) {
        await deps.sleep(CHECK_PAUSE_MS);
        loaded = await probeLoaded(deps.driver);
      }
    } finally {
      state.setBusyText(null);
    }
    state.setInstalled(loaded);
    if (loaded) {
      await dialogs.message({ text: t('lcVirtualMicReinstallCompleteMessage'), title: t('lcVirtualMicReinstallComplete'), kind: 'info' });
    } else {
      await dialogs.message({ text: t('lcVirtualMicReinstallVerifyFailed'), kind: 'warning' });
    }
  } catch (error) {
    await settleInstalled(deps);
    await dialogs.message({ text: t('lcVirtualMicReinstallFailed') + errorText(error), kind: 'error' }).catch((error) => ignoreError('a box that cannot show has nowhere else to tell the failure', error));
  }
}

/** The settings panel's removal: asks, removes the driver and reports. */
export async function removeVirtualMic(deps: VirtualMicFlowDeps): Promise<void> {
  const { t, dialogs, state } = deps;
  const go = await dialogs.ask({
    text: t('lcVirtualMicUninstallConfirm'), title: t('lcDelete'), kind: 'warning',
    okLabel: t('lcDelete'), cancelLabel: t('lcCancel'),
  });
  if (!go) return;
  try {
    state.setBusyText(t('lcVirtualMicUninstalling'));
    try {
      await deps.stopIdleMicBridge();
      await deps.driver.uninstall();
    } finally {
      state.setBusyText(null);
    }
    state.setInstalled(false);
    state.setEnabled(false);
    await dialogs.message({ text: t('lcVirtualMicUninstallCompleteMessage'), title: t('lcVirtualMicUninstallComplete'), kind: 'info' });
  } catch (error) {
    await settleInstalled(deps);
    await dialogs.message({ text: t('lcVirtualMicUninstallFailed') + errorText(error), kind: 'error' }).catch((error) => ignoreError('a box that cannot show has nowhere else to tell the failure', error));
  }
}
