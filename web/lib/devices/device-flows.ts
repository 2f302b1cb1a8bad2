// The device flows bound to the real host: the mixer's install check, the settings panel's
// reinstall and removal, and fullscreen mode's switch-on. The session makes one set with what
// the flows ask of it (the UI language's lookup, the recording flag, the idle microphone's and
// the mixer's stop) and hands it to its callers.
import { hostDialogs, hostVirtualDisplay, hostVirtualMicDriver, sleep, type TextLookup } from './device-ports';
import { setUpVirtualDisplay as runVirtualDisplaySetUp } from './virtual-display-setup';
import {
  ensureVirtualMicInstalled as runEnsure,
  reinstallVirtualMic as runReinstall,
  removeVirtualMic as runRemove,
  type VirtualMicFlowDeps,
} from './virtual-mic-flows';
import { virtualMicDevice } from './virtual-mic-state';

/** What the flows read of the session that made them. */
export interface DeviceFlowSession {
  /** The UI language's text lookup, read at each question. */
  t(): TextLookup;
  isRecording(): boolean;
  /** Releases the idle microphone pass-through of the session. */
  stopIdleMic(): Promise<void>;
  /** Tears the session's virtual-microphone mixer down. */
  stopMixer(): Promise<void>;
}

export interface DeviceFlowSet {
  /**
   * True when the virtual microphone is (now) installed; offers the install when it is not.
   * `onUserDialog` is called before each question or message the check shows.
   */
  ensureVirtualMicInstalled(onUserDialog?: () => void): Promise<boolean>;
  /** Asks, reinstalls the virtual microphone's driver and reports the outcome in a dialog. */
  reinstallVirtualMic(): Promise<void>;
  /** Asks, removes the virtual microphone's driver and reports the outcome in a dialog. */
  removeVirtualMic(): Promise<void>;
  /**
   * Fullscreen mode's switch-on: installs (after asking), plugs in and parks the virtual display.
   * `turnFullscreenOff` is called when the user declines or a step fails; aborting `signal`
   * (the mode switched off again, the page left) ends the flow without further calls.
   */
  setUpVirtualDisplay(turnFullscreenOff: () => void, signal: AbortSignal): Promise<void>;
}

async function copyToClipboard(text: string): Promise<void> {
  await navigator.clipboard.writeText(text);
}

export function createDeviceFlows(session: DeviceFlowSession): DeviceFlowSet {
  // The idle pass-through releases its microphone and the mixer; a mixer that a recording does
  // not hold goes too.
  async function stopIdleMicBridge(): Promise<void> {
    await session.stopIdleMic();
    if (!session.isRecording()) await session.stopMixer();
  }

  function flowDeps(onUserDialog?: () => void): VirtualMicFlowDeps {
    const dialogs = onUserDialog
      ? {
          ask: (d: Parameters<typeof hostDialogs.ask>[0]) => (onUserDialog(), hostDialogs.ask(d)),
          message: (d: Parameters<typeof hostDialogs.message>[0]) => (onUserDialog(), hostDialogs.message(d)),
        }
      : hostDialogs;
    return {
      driver: hostVirtualMicDriver,
      dialogs,
      t: session.t(),
      state: virtualMicDevice,
      copyText: copyToClipboard,
      sleep,
      stopIdleMicBridge,
    };
  }

  return {
    ensureVirtualMicInstalled: (onUserDialog) => runEnsure(flowDeps(onUserDialog)),
    reinstallVirtualMic: () => runReinstall(flowDeps()),
    removeVirtualMic: () => runRemove(flowDeps()),
    setUpVirtualDisplay: (turnFullscreenOff, signal) =>
      runVirtualDisplaySetUp({ display: hostVirtualDisplay, dialogs: hostDialogs, t: session.t(), turnFullscreenOff }, signal),
  };
}
