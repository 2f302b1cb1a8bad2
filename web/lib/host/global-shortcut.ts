import type { Unlisten } from './bridge';
import { listen, type GlobalShortcutEvent } from './events';
import { invokeOperation } from './operations';
import { ignoreError } from '@/lib/errors/ignore-error';

// Handler numbers are the page's own: the host echoes them as `id` in `global-shortcut` events.
let nextHandlerId = 1;
const unlistenByShortcut = new Map<string, Unlisten>();

export function isRegistered(shortcut: string): Promise<boolean> {
  return invokeOperation('global-shortcut', 'is_registered', { shortcut }) as Promise<boolean>;
}

/**
 * Registers the shortcuts with the host; `handler` then receives their presses and releases.
 * Registering a shortcut again replaces its handler.
 */
export async function register(
  shortcuts: string | string[],
  handler: (e: GlobalShortcutEvent) => void,
): Promise<void> {
  const list = Array.isArray(shortcuts) ? shortcuts : [shortcuts];
  const id = nextHandlerId++;
  const unlisten = await listen('global-shortcut', (e) => {
    if (e.payload.id === id) handler(e.payload);
  });
  try {
    await invokeOperation('global-shortcut', 'register', { shortcuts: list, handler: id });
  } catch (error) {
    await unlisten().catch((error) => ignoreError('the registration failed with its own error: a listener already gone needs no removal', error));
    throw error;
  }
  for (const shortcut of list) {
    void unlistenByShortcut.get(shortcut)?.().catch((error) => ignoreError("the shortcut's earlier listener may be gone already", error));
    unlistenByShortcut.set(shortcut, unlisten);
  }
}

function dropHandlers(shortcuts: Iterable<string>): void {
  const dropped = new Set<Unlisten>();
  for (const shortcut of shortcuts) {
    const unlisten = unlistenByShortcut.get(shortcut);
    unlistenByShortcut.delete(shortcut);
    if (unlisten) dropped.add(unlisten);
  }
  const stillUsed = new Set(unlistenByShortcut.values());
  for (const unlisten of dropped) if (!stillUsed.has(unlisten)) void unlisten().catch((error) => ignoreError('a listener already gone needs no removal', error));
}

export async function unregister(shortcuts: string | string[]): Promise<void> {
  const list = Array.isArray(shortcuts) ? shortcuts : [shortcuts];
  await invokeOperation('global-shortcut', 'unregister', { shortcuts: list });
  dropHandlers(list);
}

export async function unregisterAll(): Promise<void> {
  await invokeOperation('global-shortcut', 'unregister_all');
  dropHandlers([...unlistenByShortcut.keys()]);
}
