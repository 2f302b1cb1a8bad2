import type { OperationArgs } from './contract';
import { invokeOperation } from './operations';

function call(operation: keyof OperationArgs['app'] & string): Promise<string> {
  return invokeOperation('app', operation) as Promise<string>;
}

export const hostApp = {
  name: () => call('name'),
  version: () => call('version'),
  identifier: () => call('identifier'),
  frameworkVersion: () => call('framework_version'),
  bundleType: () => call('bundle_type'),
};
