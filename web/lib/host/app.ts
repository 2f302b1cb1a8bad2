import { invoke } from './bridge';

function call(operation: string): Promise<string> {
  return invoke<string>(`plugin:app|${operation}`, {});
}

export const hostApp = {
  name: () => call('name'),
  version: () => call('version'),
  identifier: () => call('identifier'),
  frameworkVersion: () => call('framework_version'),
  bundleType: () => call('bundle_type'),
};
