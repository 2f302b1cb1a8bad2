import { ignoreError } from '@/lib/errors/ignore-error';
// The mirror's frames: start the host's capture, poll its newest JPEG and hand it on as an
// object URL, stop the capture when the mirror goes. No React here, so it is tested on its own.

export const MIRROR_POLL_MS = 33;

export interface MirrorHost {
  startCapture(): Promise<unknown>;
  /** The newest JPEG file; empty (or nothing) when there is none yet. */
  getFrame(): Promise<ArrayBuffer | ArrayBufferView | null | undefined>;
  stopCapture(): Promise<unknown>;
}

export interface MirrorPage {
  hidden(): boolean;
  createUrl(blob: Blob): string;
  revokeUrl(url: string): void;
}

export interface MirrorSink {
  /** A new frame is at `url`; the previous one is released right after. */
  frame(url: string): void;
  /** The capture could not be started: the text to show. */
  failed(error: string): void;
}

export const browserMirrorPage: MirrorPage = {
  hidden: () => typeof document !== 'undefined' && document.hidden,
  createUrl: (blob) => URL.createObjectURL(blob),
  revokeUrl: (url) => URL.revokeObjectURL(url),
};

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function byteLength(bytes: ArrayBuffer | ArrayBufferView | null | undefined): number {
  return bytes ? bytes.byteLength : 0;
}

/** Subscribes to the switch-on's report that the monitor is in place; answers the unsubscribe. */
export type MonitorReady = (listener: () => void) => () => void;

/**
 * Starts the feed; the function it answers ends it (and the capture, once its start returned).
 * A capture started before the monitor was plugged in has ended with nothing to show: when
 * `monitorReady` reports the monitor and no frame has come yet, the capture is started once more.
 */
export function startMirrorFeed(
  host: MirrorHost,
  page: MirrorPage,
  sink: MirrorSink,
  intervalMs = MIRROR_POLL_MS,
  monitorReady?: MonitorReady,
): () => void {
  let live = true;
  let startSettled = false;
  let started = false;
  let restartWanted = false;
  let timer: ReturnType<typeof setInterval> | undefined;
  let current: string | null = null;
  let polling = false;

  const stopCapture = () => void host.stopCapture().catch((error) => ignoreError('the mirror is closing: a capture already stopped needs no stop', error));

  const poll = () => {
    // A poll still waiting for its frame is not doubled: the next one starts after it.
    if (!live || polling || page.hidden()) return;
    polling = true;
    host
      .getFrame()
      .then((bytes) => {
        if (!live || byteLength(bytes) === 0) return;
        const url = page.createUrl(new Blob([bytes as BlobPart], { type: 'image/jpeg' }));
        const previous = current;
        current = url;
        sink.frame(url);
        if (previous) queueMicrotask(() => page.revokeUrl(previous));
      })
      .catch((error) => console.error('[MirrorCanvas] get_frame failed', error))
      .finally(() => {
        polling = false;
      });
  };

  const restart = () => {
    restartWanted = false;
    if (!live || current !== null) return;
    void host
      .stopCapture()
      .catch((error) => ignoreError('the capture may already be stopped: the start that follows reports its own failure', error))
      .then(() => (live ? host.startCapture() : undefined))
      .catch((error) => console.error('[MirrorCanvas] start_capture failed', error));
  };
  const unsubscribe = monitorReady?.(() => {
    if (started) restart();
    else if (!startSettled) restartWanted = true;
  });

  host.startCapture().then(
    () => {
      startSettled = true;
      started = true;
      // Gone while the start was under way: the capture it began is stopped now.
      if (!live) return stopCapture();
      poll();
      timer = setInterval(poll, intervalMs);
      if (restartWanted) restart();
    },
    (error) => {
      startSettled = true;
      if (live) sink.failed(errorText(error));
    },
  );

  return () => {
    if (!live) return;
    live = false;
    unsubscribe?.();
    if (timer !== undefined) clearInterval(timer);
    if (current) page.revokeUrl(current);
    current = null;
    if (startSettled) stopCapture();
  };
}
