import { invokeOperation } from './operations';

// The host's per-user protected store (the Secret Service on Linux). It holds only the entries
// of the token pair; the host refuses any other name.
export type ProtectedEntry =
  | 'cookie_accessToken'
  | 'cookie_accessToken_exp'
  | 'cookie_refreshToken'
  | 'cookie_refreshToken_exp';

export const protectedStore = {
  read: (key: ProtectedEntry) => invokeOperation('protected-store', 'read', { key }) as Promise<string | null>,
  write: (key: ProtectedEntry, value: string) => invokeOperation('protected-store', 'write', { key, value }) as Promise<null>,
  remove: (key: ProtectedEntry) => invokeOperation('protected-store', 'remove', { key }) as Promise<null>,
};
