import type { OperationArgs } from './contract';
import { invokeOperation } from './operations';

export type MessageKind = 'info' | 'warning' | 'error';

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
}

export interface AskOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
  cancelLabel?: string;
}

type MessageArgs = OperationArgs['dialog']['message'];

function withOptions(text: string, options: { title?: string; kind?: MessageKind }): MessageArgs {
  const args: MessageArgs = { message: text };
  if (options.title !== undefined) args.title = options.title;
  if (options.kind !== undefined) args.kind = options.kind;
  return args;
}

/** Shows the host's message box; resolves with the label of the chosen button. */
export function message(text: string, options: MessageOptions = {}): Promise<string> {
  const args = withOptions(text, options);
  if (options.okLabel !== undefined) args.okLabel = options.okLabel;
  return invokeOperation('dialog', 'message', args) as Promise<string>;
}

/**
 * Asks a question in the host's message box with an OK and a cancel button; true when the user
 * chose OK. Closing the box counts as cancel.
 */
export async function ask(text: string, options: AskOptions = {}): Promise<boolean> {
  const ok = options.okLabel ?? 'Ok';
  const cancel = options.cancelLabel ?? 'Cancel';
  const chosen = await invokeOperation('dialog', 'message', { ...withOptions(text, options), buttons: [ok, cancel] });
  return chosen === ok && ok !== cancel;
}
