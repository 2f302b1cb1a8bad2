// A fake desktop-host bridge for browser tests, injected before the page's own scripts as the
// host injects its own. It records every call in `window.__e2eHostCalls`, refuses host service
// operations outside the real allowed-command set with the real text, keeps a protected store
// (seeded per test, kept across reloads of the tab, readable as `window.__e2eProtectedStore`),
// answers the commands and operations scripted for the test (others answer null), and emits host
// events through `window.__e2eHostEmit(event, payload)`. With `holdProtectedStoreReads` the store
// answers no read until `window.__e2eAnswerProtectedStore()`, as a slow keyring does.
import type { BrowserContext } from 'playwright-core';
import { allowedCommands } from './allowed-commands';

export type BridgeReply = { value: unknown } | { error: string };

export interface FakeBridgeOptions {
  os?: string;
  replies?: Record<string, BridgeReply>;
  protectedStore?: Record<string, string>;
  holdProtectedStoreReads?: boolean;
}

export interface BridgeCall {
  command: string;
  args: unknown;
}

interface InjectedOptions extends Required<FakeBridgeOptions> {
  allowed: string[];
}

/** Runs inside the page (serialised by Playwright); keep it self-contained. */
function fakeBridge({ os, replies, protectedStore, holdProtectedStoreReads, allowed }: InjectedOptions): void {
  const w = window as unknown as Record<string, unknown>;
  const STORE_KEY = '__e2eProtectedStore';
  const ENTRIES = ['cookie_accessToken', 'cookie_accessToken_exp', 'cookie_refreshToken', 'cookie_refreshToken_exp'];
  const saved = sessionStorage.getItem(STORE_KEY);
  const store: Record<string, string> = saved ? JSON.parse(saved) : { ...protectedStore };
  const persist = () => sessionStorage.setItem(STORE_KEY, JSON.stringify(store));
  persist();
  const admitted = new Set(allowed);
  const calls: Array<{ command: string; args: unknown }> = [];
  const listeners = new Map<string, Set<(e: unknown) => void>>();
  let nextId = 1;
  let heldReads: Array<() => void> | null = holdProtectedStoreReads ? [] : null;
  w.__e2eAnswerProtectedStore = () => {
    const held = heldReads ?? [];
    heldReads = null;
    for (const answer of held) answer();
  };

  function protectedStoreOp(op: string, args: Record<string, unknown>): unknown {
    const key = String(args.key);
    if (!ENTRIES.includes(key)) throw `protected store has no entry ${key}`;
    if (op === 'read') return store[key] ?? null;
    if (op === 'write') {
      if (typeof args.value !== 'string') throw 'write expects a text value';
      store[key] = args.value;
    } else if (op === 'remove') delete store[key];
    else throw `unknown protected-store operation ${op}`;
    persist();
    return null;
  }

  w.__e2eHostCalls = calls;
  Object.defineProperty(w, '__e2eProtectedStore', { get: () => ({ ...store }) });
  w.__e2eHostEmit = (event: string, payload: unknown) => {
    for (const handler of listeners.get(event) ?? []) handler({ event, id: nextId++, payload });
  };
  w.__VEMORA_HOST__ = {
    os,
    invoke(command: string, args?: unknown) {
      calls.push({ command, args: args ?? null });
      if (command.startsWith('plugin:') && !admitted.has(command)) {
        return Promise.reject(`Command ${command} not allowed by ACL`);
      }
      const reply = replies[command];
      if (reply) return 'error' in reply ? Promise.reject(reply.error) : Promise.resolve(reply.value);
      if (command.startsWith('plugin:protected-store|')) {
        if (heldReads && command.endsWith('|read')) {
          const held = heldReads;
          return new Promise((resolve, reject) => {
            held.push(() => {
              try {
                resolve(protectedStoreOp('read', (args ?? {}) as Record<string, unknown>));
              } catch (error) {
                reject(error);
              }
            });
          });
        }
        try {
          return Promise.resolve(protectedStoreOp(command.split('|')[1], (args ?? {}) as Record<string, unknown>));
        } catch (error) {
          return Promise.reject(error);
        }
      }
      return Promise.resolve(null);
    },
    async listen(event: string, handler: (e: unknown) => void) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return async () => {
        set.delete(handler);
      };
    },
  };
}

/** Installs the fake bridge in every page of the context. */
export async function installFakeBridge(context: BrowserContext, options: FakeBridgeOptions = {}): Promise<void> {
  const injected: InjectedOptions = {
    os: options.os ?? 'linux',
    replies: options.replies ?? {},
    protectedStore: options.protectedStore ?? {},
    holdProtectedStoreReads: options.holdProtectedStoreReads ?? false,
    allowed: allowedCommands(),
  };
  await context.addInitScript(fakeBridge, injected);
}
