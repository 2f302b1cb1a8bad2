// The device flows bound to the real host, for the callers that hold no dependencies of their
// own: the mixer's install check, the settings panel's reinstall and removal, and fullscreen
// mode's switch-on. The session component supplies the UI language's lookup and the idle
// microphone's stop while it is mounted.
import { stopVirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import { uiTexts } from '@/lib/i18n';
import { hostDialogs, hostVirtualDisplay, hostVirtualMicDriver, sleep, type TextLookup } from './device-ports';
import { setUpVirtualDisplay as runVirtualDisplaySetUp } from './virtual-display-setup';
import {
  ensureVirtualMicInstalled as runEnsure,
  reinstallVirtualMic as runReinstall,
  removeVirtualMic as runRemove,
  type VirtualMicFlowDeps,
} from './virtual-mic-flows';
import { virtualMicDevice } from './virtual-mic-state';

const englishText: TextLookup = (key) => uiTexts.en?.[key] ?? key;

interface FlowContext {
  t: TextLookup;
  isRecording: () => boolean;
  /** Releases the idle microphone pass-through of the session. */
  stopIdleMic: () => Promise<void>;
}

const NO_SESSION: FlowContext = { t: englishText, isRecording: () => false, stopIdleMic: async () => {} };

let context: FlowContext = NO_SESSION;

/** The session component's part; answers the function that withdraws it. */
export function provideDeviceFlowContext(next: FlowContext): () => void {
  context = next;
  return () => {
    if (context === next) context = NO_SESSION;
  };
}

async function copyToClipboard(text: string): Promise<void> {
  await navigator.clipboard.writeText(text);
}

// The idle pass-through releases its microphone and the mixer; a mixer that a recording does not
// hold goes too.
async function stopIdleMicBridge(): Promise<void> {
  await context.stopIdleMic();
  if (!context.isRecording()) await stopVirtualMicMixer();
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
    t: context.t,
    state: virtualMicDevice,
    copyText: copyToClipboard,
    sleep,
    stopIdleMicBridge,
  };
}

/**
 * True when the virtual microphone is (now) installed; offers the install when it is not.
 * `onUserDialog` is called before each question or message the check shows.
 */
export function ensureVirtualMicInstalled(onUserDialog?: () => void): Promise<boolean> {
  return runEnsure(flowDeps(onUserDialog));
}

/** Asks, reinstalls the virtual microphone's driver and reports the outcome in a dialog. */
export function reinstallVirtualMic(): Promise<void> {
  return runReinstall(flowDeps());
}

/** Asks, removes the virtual microphone's driver and reports the outcome in a dialog. */
export function removeVirtualMic(): Promise<void> {
  return runRemove(flowDeps());
}

/**
 * Fullscreen mode's switch-on: installs (after asking), plugs in and parks the virtual display.
 * `turnFullscreenOff` is called when the user declines or a step fails; aborting `signal`
 * (the mode switched off again, the page left) ends the flow without further calls.
 */
export function setUpVirtualDisplay(turnFullscreenOff: () => void, signal: AbortSignal): Promise<void> {
  return runVirtualDisplaySetUp({ display: hostVirtualDisplay, dialogs: hostDialogs, t: context.t, turnFullscreenOff }, signal);
}
