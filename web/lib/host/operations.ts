import { invoke, type InvokeArgs } from './bridge';
import type { OperationArgs } from './contract';

export type ServiceName = keyof OperationArgs;

/** The argument list of a call: none needed when every argument is optional. */
export type ArgsParam<A> = Record<string, never> extends A ? [args?: A] : [args: A];

/**
 * Calls the host-service operation "plugin:{service}|{operation}" with the arguments the bridge's
 * contract lists for it; resolves with the host's answer, whose type the caller knows.
 */
export function invokeOperation<S extends ServiceName, O extends keyof OperationArgs[S] & string>(
  service: S,
  operation: O,
  ...[args]: ArgsParam<OperationArgs[S][O]>
): Promise<unknown> {
  return invoke(`plugin:${service}|${operation}`, (args ?? {}) as InvokeArgs);
}
