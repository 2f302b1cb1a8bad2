// The permission gate: before the first use the desktop app asks for the virtual microphone.
// A failed install may be put off ("Later"), which is remembered until a check finds the driver.
import { errorText, type DialogPort, type TextLookup, type VirtualMicDriverPort } from './device-ports';
import { VMIC_INSTALLED_EVENT } from './virtual-mic-state';
import { ignoreError } from '@/lib/errors/ignore-error';

export const MIC_AUTHORIZED_KEY = 'lc_mic_authorized';
export const VMIC_INSTALL_FAILED_KEY = 'lc_vmic_install_failed';
export const VMIC_DEFERRED_KEY = 'lc_vmic_deferred';
export const GATE_INSTALL_CHECKS = 10;
const GATE_CHECK_PAUSE_MS = 1000;

export type GateBusy = null | 'virtual_mic' | 'recheck';

export interface GateState {
  active: boolean;
  ready: boolean;
  installed: boolean | null;
  virtualMicInstallFailed: boolean;
  virtualMicDeferred: boolean;
  /** Why the last install failed, shown in the gate itself: the host's box may go unseen. */
  installError: string | null;
  busy: GateBusy;
  forcedOpen: boolean;
}

export interface GateView extends GateState {
  virtualMic: 'granted' | 'needed';
  allGranted: boolean;
}

export function gateView(s: GateState): GateView {
  return {
    ...s,
    virtualMic: s.installed === true ? 'granted' : 'needed',
    allGranted: !s.active || s.installed === true || s.virtualMicDeferred,
  };
}

/** Whether the gate's overlay covers the page. */
export function gateShown(v: GateView): boolean {
  return v.active && v.ready && (!v.allGranted || v.forcedOpen);
}

export interface GateStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface PermissionGateDeps {
  active: boolean;
  driver: Pick<VirtualMicDriverPort, 'isLoaded' | 'install'>;
  dialogs: Pick<DialogPort, 'message'>;
  t: () => TextLookup;
  storage: GateStorage | null;
  sleep(ms: number): Promise<void>;
  /** Dispatches the window event that reports the installation. */
  reportInstalled(): void;
  log?: (message: string, error: unknown) => void;
}

function guarded<T>(step: () => T, fallback: T): T {
  try {
    return step();
  } catch {
    return fallback;
  }
}

export function dispatchInstalled(): void {
  window.dispatchEvent(new CustomEvent(VMIC_INSTALLED_EVENT, { detail: { installed: true } }));
}

export class PermissionGateModel {
  private state: GateState;
  private locked = false;
  private readonly listeners = new Set<() => void>();
  private view: GateView;

  constructor(private readonly deps: PermissionGateDeps) {
    this.state = {
      active: deps.active,
      ready: false,
      installed: null,
      virtualMicInstallFailed: this.read(VMIC_INSTALL_FAILED_KEY) === '1',
      virtualMicDeferred: this.read(VMIC_DEFERRED_KEY) === '1',
      installError: null,
      busy: null,
      forcedOpen: false,
    };
    this.view = gateView(this.state);
  }

  get(): GateView {
    return this.view;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private set(change: Partial<GateState>): void {
    this.state = { ...this.state, ...change };
    this.view = gateView(this.state);
    for (const listener of [...this.listeners]) listener();
  }

  private read(key: string): string | null {
    const storage = this.deps.storage;
    return storage ? guarded(() => storage.getItem(key), null) : null;
  }

  private write(key: string, value: string | null): void {
    const storage = this.deps.storage;
    if (!storage) return;
    guarded(() => (value === null ? storage.removeItem(key) : storage.setItem(key, value)), undefined);
  }

  private async probe(): Promise<boolean> {
    try {
      return (await this.deps.driver.isLoaded()) === true;
    } catch {
      return false;
    }
  }

  /** The check at start, on focus and on "Re-check"; skipped while a grant runs. */
  async check(): Promise<void> {
    if (!this.state.active || this.locked) return;
    const failed = this.read(VMIC_INSTALL_FAILED_KEY) === '1';
    if (failed !== this.state.virtualMicInstallFailed) this.set({ virtualMicInstallFailed: failed });
    const installed = await this.probe();
    if (this.locked) return;
    if (installed) {
      this.write(VMIC_DEFERRED_KEY, null);
      this.write(VMIC_INSTALL_FAILED_KEY, null);
      this.set({ installed: true, virtualMicDeferred: false, virtualMicInstallFailed: false, installError: null, ready: true });
    } else {
      this.set({ installed: false, ready: true });
    }
  }

  async recheck(): Promise<void> {
    if (this.locked || this.state.busy !== null) return;
    this.set({ busy: 'recheck' });
    try {
      await this.check();
    } finally {
      if (this.state.busy === 'recheck') this.set({ busy: null });
    }
  }

  /** The web view's microphone permission, kept for the next start. */
  notePermission(permission: string): void {
    if (permission === 'granted' && this.read(MIC_AUTHORIZED_KEY) === null) this.write(MIC_AUTHORIZED_KEY, '1');
    else if (permission === 'denied' && this.read(MIC_AUTHORIZED_KEY) !== null) this.write(MIC_AUTHORIZED_KEY, null);
  }

  async grantVirtualMic(): Promise<void> {
    if (this.locked) return;
    this.locked = true;
    this.write(VMIC_INSTALL_FAILED_KEY, null);
    this.write(VMIC_DEFERRED_KEY, null);
    this.set({ virtualMicInstallFailed: false, virtualMicDeferred: false, installError: null, busy: 'virtual_mic' });
    const t = this.deps.t();
    try {
      if (await this.probe()) {
        this.set({ installed: true });
        this.deps.reportInstalled();
        return;
      }
      const result = await this.deps.driver.install();
      if (result?.installed !== true) throw new Error(result?.message || t('lcVirtualMicReinstallVerifyFailed'));
      let loaded = false;
      for (let check = 1; check <= GATE_INSTALL_CHECKS && !loaded; check++) {
        if (check > 1) await this.deps.sleep(GATE_CHECK_PAUSE_MS);
        loaded = await this.probe();
      }
      if (!loaded) throw new Error(t('lcVirtualMicReinstallVerifyFailed'));
      this.set({ installed: true });
      this.write(VMIC_INSTALL_FAILED_KEY, null);
      this.deps.reportInstalled();
    } catch (error) {
      (this.deps.log ?? ((m, e) => console.error(m, e)))('[PermissionGate] virtual mic install failed:', error);
      this.set({ installed: false, virtualMicInstallFailed: true, installError: errorText(error) });
      this.write(VMIC_INSTALL_FAILED_KEY, '1');
      // The install is over when the box shows, not when the user closes it.
      void this.deps.dialogs
        .message({ text: t('lcVirtualMicInstallFailed') + errorText(error), kind: 'error' })
        .catch((error) => ignoreError('the failure is stored for the next look: a box that cannot show has nowhere else to go', error));
    } finally {
      this.locked = false;
      this.set({ busy: null });
    }
  }

  deferVirtualMic(): void {
    if (!this.state.virtualMicInstallFailed) return;
    this.write(VMIC_DEFERRED_KEY, '1');
    this.set({ virtualMicDeferred: true });
  }

  reopen(): void {
    this.set({ forcedOpen: true });
  }

  proceed(): void {
    this.set({ forcedOpen: false });
  }
}
