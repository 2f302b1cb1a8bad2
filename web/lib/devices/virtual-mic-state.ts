// The virtual microphone's state as the rest of the page reads it: installed, whether the first
// check has answered, whether the mixer feeds it, the traffic dot, the progress box and the
// meeting notice. One store for the page; the session component's hooks keep it and the control
// bar, captions and engine read it.
import { isDesktopApp } from '@/lib/config/shell';
import { ignoreError } from '@/lib/errors/ignore-error';

export const VIRTUAL_MIC_ENABLED_KEY = 'lc_virtual_mic_enabled';

/** What the permission gate dispatches once it found or installed the virtual microphone. */
export const VMIC_INSTALLED_EVENT = 'lc-vmic-installed-changed';

export type VirtualMicTrafficStatus = 'active' | 'idle' | 'not_installed';

export interface MeetingNotice {
  tone: 'warning' | 'success';
  text: string;
}

export interface VirtualMicDeviceState {
  installed: boolean;
  installCheckFinished: boolean;
  enabled: boolean;
  trafficActive: boolean;
  /** The blocking progress box's text, or null. */
  busyText: string | null;
  notice: MeetingNotice | null;
}

export function trafficStatus(state: Pick<VirtualMicDeviceState, 'installed' | 'trafficActive'>): VirtualMicTrafficStatus {
  if (!state.installed) return 'not_installed';
  return state.trafficActive ? 'active' : 'idle';
}

function storedEnabled(): boolean {
  try {
    return window.localStorage.getItem(VIRTUAL_MIC_ENABLED_KEY) === '1';
  } catch {
    return false;
  }
}

function storeEnabled(enabled: boolean): void {
  try {
    window.localStorage.setItem(VIRTUAL_MIC_ENABLED_KEY, enabled ? '1' : '0');
  } catch (error) {
    ignoreError('storage refused: the value in memory holds', error);
  }
}

function initialState(): VirtualMicDeviceState {
  const desktop = typeof window !== 'undefined' && isDesktopApp();
  return {
    installed: false,
    installCheckFinished: false,
    enabled: desktop || typeof window === 'undefined' ? false : storedEnabled(),
    trafficActive: false,
    busyText: null,
    notice: null,
  };
}

type Listener = () => void;

// Process-wide: the driver is the machine's, and the gate, the bar, the captions and the session read one state.
let state: VirtualMicDeviceState = initialState();
const listeners = new Set<Listener>();

function publish(next: VirtualMicDeviceState): void {
  if (next.enabled !== state.enabled) storeEnabled(next.enabled);
  state = next;
  for (const listener of [...listeners]) listener();
}

export const virtualMicDevice = {
  get(): VirtualMicDeviceState {
    return state;
  },
  subscribe(listener: Listener): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  /** In the desktop app the mixer feeds the virtual microphone exactly while it is installed. */
  setInstalled(installed: boolean): void {
    const enabled = isDesktopApp() ? installed : state.enabled;
    if (installed === state.installed && enabled === state.enabled) return;
    publish({ ...state, installed, enabled, trafficActive: installed && state.trafficActive });
  },
  setInstallCheckFinished(): void {
    if (!state.installCheckFinished) publish({ ...state, installCheckFinished: true });
  },
  setEnabled(enabled: boolean): void {
    if (enabled !== state.enabled) publish({ ...state, enabled });
  },
  setTrafficActive(trafficActive: boolean): void {
    if (trafficActive !== state.trafficActive) publish({ ...state, trafficActive });
  },
  setBusyText(busyText: string | null): void {
    if (busyText !== state.busyText) publish({ ...state, busyText });
  },
  setNotice(notice: MeetingNotice | null): void {
    if (notice !== state.notice) publish({ ...state, notice });
  },
  /** Back to the state of a fresh page (tests). */
  reset(): void {
    state = initialState();
    for (const listener of [...listeners]) listener();
  },
};

// The gate's report of a found or fresh installation counts as installed and checked.
if (typeof window !== 'undefined') {
  window.addEventListener(VMIC_INSTALLED_EVENT, (e) => {
    if ((e as CustomEvent<{ installed?: unknown } | null>).detail?.installed !== true) return;
    virtualMicDevice.setInstalled(true);
    virtualMicDevice.setInstallCheckFinished();
  });
}
