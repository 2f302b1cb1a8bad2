// A bridge object for pages in the browser tests, injected before any page script as the
// desktop host does. It records every call in window.__e2eHostCalls and answers from a table.

export type E2eReply = { value: unknown } | { error: string };

export interface E2eHostCall {
  command: string;
  args: unknown;
}

export interface FakeHostOptions {
  os?: string;
  replies?: Record<string, E2eReply>;
}

/** Runs inside the page (serialised by Playwright); keep it self-contained. */
export function fakeHostInitScript({ os = 'linux', replies = {} }: FakeHostOptions): void {
  const calls: E2eHostCall[] = [];
  const listeners = new Map<string, Set<(e: unknown) => void>>();
  let nextId = 1;
  const w = window as unknown as Record<string, unknown>;
  w.__e2eHostCalls = calls;
  w.__e2eHostEmit = (event: string, payload: unknown) => {
    for (const handler of listeners.get(event) ?? []) handler({ event, id: nextId++, payload });
  };
  w.__VEMORA_HOST__ = {
    os,
    invoke(command: string, args?: unknown) {
      calls.push({ command, args: args ?? null });
      const reply = replies[command];
      if (!reply) return Promise.resolve(null);
      return 'error' in reply ? Promise.reject(reply.error) : Promise.resolve(reply.value);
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

/** The refusals of the real allowed-command set that the frame runs into. */
export const HOST_REFUSALS: Record<string, E2eReply> = {
  'plugin:window|show': { error: 'Command plugin:window|show not allowed by ACL' },
};
