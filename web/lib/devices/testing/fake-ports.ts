// Scripted stand-ins of the device flows' ports for the tests of this folder.
import type { InstallResult } from '@/lib/host/commands';
import { uiTexts, type TextKey } from '@/lib/i18n';
import type { DialogPort, MessageDialog, QuestionDialog, VirtualMicDriverPort } from '../device-ports';

export const en = (key: TextKey) => uiTexts.en[key];

export type DialogEntry = { ask: QuestionDialog } | { message: MessageDialog };

/** Dialogs that answer from a list (OK when true) and record what they showed. */
export function scriptedDialogs(script: boolean[] = []) {
  const answers = [...script];
  const shown: DialogEntry[] = [];
  const dialogs: DialogPort = {
    ask: async (d) => {
      shown.push({ ask: d });
      return answers.shift() ?? false;
    },
    message: async (d) => {
      shown.push({ message: d });
    },
  };
  /** The dialogs as their text keys' English texts, kind and title, in order. */
  const texts = () => shown.map((e) => ('ask' in e ? `ask: ${e.ask.text}` : `${e.message.kind}: ${e.message.text}`));
  return { dialogs, shown, texts };
}

/** A probe answer per call (the last repeats); `true`/`false` or a refusal text. */
export type Probe = boolean | { error: string };

export function scriptedDriver(probes: Probe[], install: InstallResult | { error: string } = { installed: true, message: '' }) {
  const calls: string[] = [];
  let n = 0;
  const driver: VirtualMicDriverPort = {
    isLoaded: async () => {
      calls.push('isLoaded');
      const answer = probes[Math.min(n++, probes.length - 1)];
      if (typeof answer === 'object') throw answer.error;
      return answer;
    },
    install: async () => {
      calls.push('install');
      if ('error' in install) throw install.error;
      return install;
    },
    uninstall: async () => {
      calls.push('uninstall');
    },
    diagnose: async () => {
      calls.push('diagnose');
      return 'REPORT';
    },
  };
  return { driver, calls };
}
