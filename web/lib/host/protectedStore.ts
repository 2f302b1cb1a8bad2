import { invoke } from './bridge';

// The host's per-user protected store (the Secret Service on Linux). It holds only the entries
// of the token pair; the host refuses any other name.
export type ProtectedEntry =
  | 'cookie_accessToken'
  | 'cookie_accessToken_exp'
  | 'cookie_refreshToken'
  | 'cookie_refreshToken_exp';

export const protectedStore = {
  read: (key: ProtectedEntry) => invoke<string | null>('plugin:protected-store|read', { key }),
  write: (key: ProtectedEntry, value: string) => invoke<null>('plugin:protected-store|write', { key, value }),
  remove: (key: ProtectedEntry) => invoke<null>('plugin:protected-store|remove', { key }),
};
