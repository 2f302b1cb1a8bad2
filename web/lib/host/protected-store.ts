import { invokeOperation } from './operations';

// The host's per-user protected store (the Secret Service on Linux). It holds only the entries
// of the token pair; the host refuses any other name.
export type ProtectedEntry =
  | 'cookie_accessToken'
  | 'cookie_accessToken_exp'
  | 'cookie_refreshToken'
  | 'cookie_refreshToken_exp';

/**
 * The host's event when the keyring answers after it had left calls failing (it did not answer
 * in time, or failed before it had ever answered): what failed may be asked again.
 */
export const PROTECTED_STORE_ANSWERED = 'protected-store-answered';

export const protectedStore = {
  read: (key: ProtectedEntry) => invokeOperation('protected-store', 'read', { key }) as Promise<string | null>,
  write: (key: ProtectedEntry, value: string) => invokeOperation('protected-store', 'write', { key, value }) as Promise<null>,
  remove: (key: ProtectedEntry) => invokeOperation('protected-store', 'remove', { key }) as Promise<null>,
};
