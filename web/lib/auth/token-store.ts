// The token pair. In a browser: one cookie per token (Secure, SameSite=Strict). Inside the
// desktop shell: the host's protected store, never local storage. The host store answers
// asynchronously, so the shell keeps an in-memory copy: the root layout renders no page before
// it has loaded (`TokenStoreGate`), and `authFetch` waits for the load itself, so no read finds
// a token missing that is only still on its way. Reads stay synchronous; writes go to memory at
// once and to the host in call order.
// A keyring that answers late (a locked one whose unlock prompt takes its time) lets the first
// screen come without it; when it answers after all, the host says so, and the page reads what it
// could not read then and sends again the changes the keyring refused meanwhile.
import { deleteCookie, getCookie, setCookie } from 'cookies-next/client';
import { inDesktopShell } from '@/lib/config/shell';
import { listen } from '@/lib/host/events';
import { protectedStore, PROTECTED_STORE_ANSWERED, type ProtectedEntry } from '@/lib/host/protected-store';
import { reportStorageFailure } from '@/lib/storage-notices';

export type TokenName = 'accessToken' | 'refreshToken';

const TOKEN_NAMES: readonly TokenName[] = ['accessToken', 'refreshToken'];

const tokenEntry = (name: TokenName) => `cookie_${name}` as ProtectedEntry;
const expiryEntry = (name: TokenName) => `cookie_${name}_exp` as ProtectedEntry;
const ENTRIES = TOKEN_NAMES.flatMap((n) => [tokenEntry(n), expiryEntry(n)]);

// Module state down to `loading`, on purpose: the page has one token pair, read synchronously by every request.
const memory = new Map<ProtectedEntry, string>();
// Entries written or removed since the load began: the load must not bring back an older value.
const changedSinceLoad = new Set<ProtectedEntry>();
// Entries the host failed to read, with its error: a token may be there all the same.
const unreadable = new Map<ProtectedEntry, unknown>();
// Entries whose latest change the host refused: sent again once the keyring answers.
const unsaved = new Set<ProtectedEntry>();
// The number of each entry's latest change: a refusal of an older one decides nothing.
const changeNumbers = new Map<ProtectedEntry, number>();
const listeners = new Set<() => void>();
let loading: Promise<void> | null = null;

function logStoreFailure(what: string, entry: ProtectedEntry, error: unknown): void {
  // The entry's name and the host's message only: never a value.
  console.warn(`[Auth] protected store ${what} ${entry} failed:`, error);
}

// A store that refuses a change leaves the page's copy as it is: the tokens in memory stay
// usable for this run, and the store keeps what it held before.
function refused(what: string, entry: ProtectedEntry, error: unknown): void {
  logStoreFailure(what, entry, error);
  reportStorageFailure('protected-store-unwritable');
}

/** Sends the entry's value in memory to the host: written, or removed when there is none. */
function sendChange(entry: ProtectedEntry): void {
  const number = (changeNumbers.get(entry) ?? 0) + 1;
  changeNumbers.set(entry, number);
  unsaved.delete(entry);
  const value = memory.get(entry);
  const what = value === undefined ? 'remove' : 'write';
  const sent = value === undefined ? protectedStore.remove(entry) : protectedStore.write(entry, value);
  sent.catch((error) => {
    refused(what, entry, error);
    if (changeNumbers.get(entry) !== number) return;
    // Removing what could not be read removed nothing (a sign-out because the store did not
    // answer): what the keyring holds is read when it answers.
    if (what === 'remove' && number === 1 && unreadable.has(entry)) changedSinceLoad.delete(entry);
    else unsaved.add(entry);
  });
}

function writeEntry(entry: ProtectedEntry, value: string): void {
  memory.set(entry, value);
  changedSinceLoad.add(entry);
  sendChange(entry);
}

function removeEntry(entry: ProtectedEntry): void {
  memory.delete(entry);
  changedSinceLoad.add(entry);
  sendChange(entry);
}

/** The keyring answers after it had left calls failing: what was refused or unread, once more. */
async function takeKeyringAnswer(): Promise<void> {
  for (const entry of [...unsaved]) sendChange(entry);
  const unread = [...unreadable.keys()].filter((entry) => !changedSinceLoad.has(entry));
  await Promise.all(
    unread.map(async (entry) => {
      try {
        const value = await protectedStore.read(entry);
        if (changedSinceLoad.has(entry)) return;
        unreadable.delete(entry);
        if (typeof value === 'string') memory.set(entry, value);
      } catch (error) {
        logStoreFailure('read', entry, error);
      }
    }),
  );
  for (const listener of [...listeners]) listener();
}

/**
 * Calls `listener` whenever the shell's copy took what a keyring that answered late holds; returns
 * the function that stops it.
 */
export function subscribeStoredTokens(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/**
 * Loads the shell's copy of the tokens from the host; resolves at once in a browser. Started
 * by the root layout before the first render; later calls share the first load.
 */
export function loadStoredTokens(): Promise<void> {
  if (!inDesktopShell()) return Promise.resolve();
  if (!loading) {
    listen(PROTECTED_STORE_ANSWERED, () => void takeKeyringAnswer()).catch((error) => {
      console.warn('[Auth] the protected store\'s late answers cannot be heard:', error);
    });
    loading = Promise.all(
      ENTRIES.map(async (entry) => {
        try {
          const value = await protectedStore.read(entry);
          if (typeof value === 'string' && !changedSinceLoad.has(entry)) memory.set(entry, value);
        } catch (error) {
          unreadable.set(entry, error ?? 'no reason given');
          logStoreFailure('read', entry, error);
          reportStorageFailure('protected-store-unreadable');
        }
      }),
    ).then(() => undefined);
  }
  return loading;
}

/**
 * The host's error when the shell could not read this token and nothing has replaced it since:
 * finding no token then says nothing about being signed out.
 */
export function tokenReadFailure(name: TokenName): unknown {
  const entry = tokenEntry(name);
  return inDesktopShell() && !changedSinceLoad.has(entry) ? unreadable.get(entry) : undefined;
}

export function getStoredToken(name: TokenName): string | undefined {
  if (inDesktopShell()) {
    const expiry = memory.get(expiryEntry(name));
    if (expiry !== undefined && Date.now() > Number(expiry)) {
      removeEntry(tokenEntry(name));
      removeEntry(expiryEntry(name));
      return undefined;
    }
    return memory.get(tokenEntry(name));
  }
  const value = getCookie(name);
  return typeof value === 'string' ? value : undefined;
}

export function setStoredToken(name: TokenName, value: string, maxAge?: number): void {
  if (inDesktopShell()) {
    writeEntry(tokenEntry(name), value);
    if (maxAge) writeEntry(expiryEntry(name), String(Date.now() + 1000 * maxAge));
    return;
  }
  setCookie(name, value, { path: '/', maxAge, secure: true, sameSite: 'strict' });
}

export function removeStoredToken(name: TokenName): void {
  if (inDesktopShell()) {
    removeEntry(tokenEntry(name));
    removeEntry(expiryEntry(name));
    return;
  }
  deleteCookie(name, { path: '/', secure: true, sameSite: 'strict' });
}

export const tokenStore = { getStoredToken, setStoredToken, removeStoredToken };

export function clearTokens(): void {
  removeStoredToken('accessToken');
  removeStoredToken('refreshToken');
}

export function isLoggedIn(): boolean {
  return getStoredToken('accessToken') !== undefined || getStoredToken('refreshToken') !== undefined;
}

/** Forgets the shell's in-memory copy; for tests that start a fresh page. */
export function resetTokenMemoryForTests(): void {
  memory.clear();
  changedSinceLoad.clear();
  unreadable.clear();
  unsaved.clear();
  changeNumbers.clear();
  listeners.clear();
  loading = null;
}
