// Fullscreen mode's switch-on tells the mirror when the virtual monitor is in place: a mirror that
// appeared first started its capture before the monitor existed, and that capture has ended.
type Listener = () => void;
// Page-wide on purpose: the host has one virtual monitor, and every mirror follows it, whoever switched it on.
const listeners = new Set<Listener>();

/** Calls `listener` each time a switch-on has plugged in and parked the monitor. */
export function onVirtualDisplayReady(listener: Listener): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function reportVirtualDisplayReady(): void {
  for (const listener of [...listeners]) listener();
}
