import { invoke } from './bridge';

export type MessageKind = 'info' | 'warning' | 'error';

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
  okLabel?: string;
}

/** Shows the host's message box; resolves with the label of the chosen button. */
export function message(text: string, options: MessageOptions = {}): Promise<string> {
  const args: Record<string, unknown> = { message: text };
  if (options.title !== undefined) args.title = options.title;
  if (options.kind !== undefined) args.kind = options.kind;
  if (options.okLabel !== undefined) args.okLabel = options.okLabel;
  return invoke<string>('plugin:dialog|message', args);
}
