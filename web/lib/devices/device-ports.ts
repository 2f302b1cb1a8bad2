// What the device flows need of the host, the dialogs and the page, as narrow interfaces that
// tests script; `hostDevicePorts` is the real host.
import type { InstallResult } from '@/lib/host/commands';
import { ask, message, type MessageKind } from '@/lib/host/dialog';
import { virtualMicIsLoaded } from '@/lib/host/native-audio';
import {
  virtualDisplayInstall,
  virtualDisplayIsInstalled,
  virtualDisplayMoveOffscreen,
  virtualDisplayPlugIn,
  virtualMicDiagnose,
  virtualMicInstall,
  virtualMicUninstall,
} from '@/lib/host/virtual-devices';
import type { TextKey } from '@/lib/i18n';

export interface QuestionDialog {
  text: string;
  title: string;
  kind: MessageKind;
  okLabel: string;
  cancelLabel: string;
}

export interface MessageDialog {
  text: string;
  title?: string;
  kind: MessageKind;
}

export interface DialogPort {
  /** True when the user chose OK. */
  ask(dialog: QuestionDialog): Promise<boolean>;
  message(dialog: MessageDialog): Promise<void>;
}

export interface VirtualMicDriverPort {
  isLoaded(): Promise<boolean>;
  install(): Promise<InstallResult>;
  uninstall(): Promise<void>;
  diagnose(): Promise<string>;
}

export interface VirtualDisplayPort {
  isInstalled(): Promise<boolean>;
  install(): Promise<unknown>;
  plugIn(connectorIndex: number, edid: number): Promise<void>;
  moveOffscreen(): Promise<void>;
}

export type TextLookup = (key: TextKey) => string;

export const hostDialogs: DialogPort = {
  ask: (d) => ask(d.text, { title: d.title, kind: d.kind, okLabel: d.okLabel, cancelLabel: d.cancelLabel }),
  message: async (d) => {
    await message(d.text, { title: d.title, kind: d.kind });
  },
};

export const hostVirtualMicDriver: VirtualMicDriverPort = {
  isLoaded: virtualMicIsLoaded,
  install: virtualMicInstall,
  uninstall: virtualMicUninstall,
  diagnose: virtualMicDiagnose,
};

export const hostVirtualDisplay: VirtualDisplayPort = {
  isInstalled: virtualDisplayIsInstalled,
  install: virtualDisplayInstall,
  plugIn: virtualDisplayPlugIn,
  moveOffscreen: virtualDisplayMoveOffscreen,
};

/** The text of a refusal: the host answers plain texts, the page's own steps throw errors. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
