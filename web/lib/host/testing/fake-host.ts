import type { HostEvent, InvokeArgs, InvokeOptions, VemoraHost } from '../bridge';

export interface RecordedCall {
  command: string;
  args: InvokeArgs | undefined;
  options: InvokeOptions | undefined;
}

/** How the fake answers one command: a value, a refusal text, or a function of the arguments. */
export type FakeReply = { value: unknown } | { error: string } | ((args: InvokeArgs | undefined) => unknown);

/**
 * A stand-in for the bridge object the host injects, scripted per test by a table of replies.
 * Unscripted commands answer null.
 */
export function installFakeHost(replies: Record<string, FakeReply> = {}, os = 'linux') {
  const calls: RecordedCall[] = [];
  const listeners = new Map<string, Set<(e: HostEvent) => void>>();
  let nextEventId = 1;

  const host: VemoraHost = {
    os,
    invoke(command, args, options) {
      calls.push({ command, args, options });
      const reply = replies[command];
      if (reply === undefined) return Promise.resolve(null);
      if (typeof reply === 'function') {
        try {
          return Promise.resolve(reply(args));
        } catch (error) {
          return Promise.reject(error);
        }
      }
      return 'error' in reply ? Promise.reject(reply.error) : Promise.resolve(reply.value);
    },
    async listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler);
      return async () => {
        set.delete(handler);
      };
    },
  };
  window.__VEMORA_HOST__ = host;

  return {
    host,
    calls,
    commands: () => calls.map((c) => c.command),
    emit(event: string, payload: unknown) {
      for (const handler of listeners.get(event) ?? []) handler({ event, id: nextEventId++, payload });
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    uninstall() {
      delete window.__VEMORA_HOST__;
    },
  };
}

export type FakeHost = ReturnType<typeof installFakeHost>;
