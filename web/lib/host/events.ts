import { listenRaw, type HostEvent, type Unlisten } from './bridge';
import type { PhysicalPosition, PhysicalSize } from './geometry';
import { invokeOperation } from './operations';

export interface AudioChunkEvent {
  samples_b64: string;
  sample_rate: number;
  channels: number;
  source: 'mic' | 'loopback';
}

/** The host capture under `source` ended by itself: no more chunks come for it. */
export interface AudioCaptureEndedEvent {
  source: string;
  reason: 'fatal' | 'gave-up';
}

export interface AuthCallback {
  access: string;
  refresh: string;
}

export type ShortcutState = 'Pressed' | 'Released';

export interface GlobalShortcutEvent {
  shortcut: string;
  id: number;
  state: ShortcutState;
}

/** Payloads of the events the host sends to the page. */
export interface HostEventMap {
  'audio-chunk': AudioChunkEvent;
  'audio-capture-ended': AudioCaptureEndedEvent;
  'auth-callback': AuthCallback;
  /** The browser for the sign-in page did not start. */
  'auth-browser-failed': { reason: string };
  /** The pointer's screen position, sent on every move while the page listens. */
  'cursor-moved': PhysicalPosition;
  'global-shortcut': GlobalShortcutEvent;
  /** The keyring answers after it had left protected-store calls failing. */
  'protected-store-answered': null;
  'window-moved': PhysicalPosition;
  'window-resized': PhysicalSize;
  'window-scale-changed': { scaleFactor: number; size: PhysicalSize };
}

export type HostEventName = keyof HostEventMap;

export function listen<K extends HostEventName>(
  event: K,
  handler: (e: HostEvent<HostEventMap[K]>) => void,
): Promise<Unlisten>;
export function listen<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Promise<Unlisten>;
export function listen(event: string, handler: (e: HostEvent) => void): Promise<Unlisten> {
  return listenRaw(event, handler);
}

export function emit(event: string, payload?: unknown): Promise<null> {
  return invokeOperation('event', 'emit', { event, payload }) as Promise<null>;
}

export function emitTo(target: string, event: string, payload?: unknown): Promise<null> {
  return invokeOperation('event', 'emit_to', { target, event, payload }) as Promise<null>;
}
