// The one place that touches the page-side bridge object the desktop host injects before any
// page script runs. Everything else in the web project goes through the wrappers of lib/host.

export type InvokeArgs = Record<string, unknown> | ArrayBuffer | ArrayBufferView | number[];

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export interface HostEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => Promise<void>;

export interface VemoraHost {
  os: string;
  invoke(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<unknown>;
  listen(event: string, handler: (e: HostEvent) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __VEMORA_HOST__?: VemoraHost;
  }
}

export function hostBridge(): VemoraHost | undefined {
  if (typeof window === 'undefined') return undefined;
  return window.__VEMORA_HOST__;
}

/** True when the host's bridge object is present: the page runs inside the desktop shell. */
export function inDesktopShell(): boolean {
  return typeof window !== 'undefined' && '__VEMORA_HOST__' in window && window.__VEMORA_HOST__ != null;
}

/** The host's operating-system name, or null outside the desktop shell. */
export function hostOs(): string | null {
  return hostBridge()?.os ?? null;
}

function missingBridge(what: string): string {
  return `not in the desktop shell: ${what} was not sent`;
}

/**
 * Calls a host command or service operation. Resolves with the reply body (JSON value, text or
 * ArrayBuffer); rejects with the host's error message, a string, as the bridge does.
 */
export function invoke<T = unknown>(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  const host = hostBridge();
  if (!host) return Promise.reject(missingBridge(command));
  return host.invoke(command, args, options) as Promise<T>;
}

/** Subscribes to a host event; resolves with the function that unsubscribes. */
export function listenRaw<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Promise<Unlisten> {
  const host = hostBridge();
  if (!host) return Promise.reject(missingBridge(`listen ${event}`));
  return host.listen(event, handler as (e: HostEvent) => void);
}
