// The three data channels of a pipeline's peer connection. The client never sends on them.
import type { PipelineSource, PipelineTexts } from './pipeline-texts';
// Relative: the browser tests load this file in Node, without the "@/" alias.
import { ignoreError } from '../errors/ignore-error';

/** How long "server-events" may take to open before the start fails. */
export const SERVER_EVENTS_LIMIT_MS = 20000;

export interface ServerEventsChannel {
  channel: RTCDataChannel;
  /** Settles at the first opening, at the limit, or at an error before the opening. */
  opened: Promise<void>;
}

export interface ServerEventsOptions {
  texts: PipelineTexts;
  /** The connected step, at the first opening. */
  onOpen: () => void;
  /** A closing asks for reconnection (the caller checks stop-expected). */
  onClose: () => void;
  limitMs?: number;
}

export function createServerEventsChannel(pc: RTCPeerConnection, options: ServerEventsOptions): ServerEventsChannel {
  const channel = pc.createDataChannel('server-events', { ordered: true });
  let settled = false;
  const opened = new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => settle(() => reject(new Error(options.texts.iceTimeout))), options.limitMs ?? SERVER_EVENTS_LIMIT_MS);
    function settle(finish: () => void) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      finish();
    }
    channel.addEventListener('open', () => {
      if (settled) return;
      settle(resolve);
      options.onOpen();
    });
    channel.addEventListener('error', (event) => {
      const error = (event as RTCErrorEvent).error;
      settle(() => reject(error instanceof Error ? error : new Error(options.texts.channelErrorFallback)));
    });
  });
  // The pipeline awaits it later; a limit reached before then is not an unhandled rejection.
  opened.catch((error) => ignoreError('the pipeline awaits it and reports the failure', error, 'debug'));
  channel.addEventListener('close', () => options.onClose());
  return { channel, opened };
}

export type SessionEventHandler = (source: PipelineSource, text: string) => void;

function textOf(data: unknown): string {
  if (typeof data === 'string') return data;
  if (data instanceof ArrayBuffer) return new TextDecoder().decode(data);
  return String(data);
}

/**
 * "oai-events": each message is one session event for the handler. `onClose`: its closing (the
 * server's end, or a message too large for the channel) ends the session's events.
 */
export function createEventsChannel(
  pc: RTCPeerConnection,
  source: PipelineSource,
  handle: SessionEventHandler,
  texts: PipelineTexts,
  onClose: () => void,
): RTCDataChannel {
  const channel = pc.createDataChannel('oai-events');
  channel.addEventListener('close', onClose);
  channel.onmessage = (event) => {
    try {
      handle(source, textOf(event.data));
    } catch (error) {
      console.error(texts.dispatchError, error);
    }
  };
  return channel;
}

/** The negotiated "{name}-subscribed" channel: valid JSON goes on to "oai-events" unchanged. */
export function createSubscribedChannel(
  pc: RTCPeerConnection,
  dataChannelName: string,
  id: number,
  eventsChannel: RTCDataChannel,
  texts: PipelineTexts,
  onClosed: () => void,
): RTCDataChannel {
  const channel = pc.createDataChannel(`${dataChannelName}-subscribed`, { negotiated: true, id });
  channel.onmessage = (event) => {
    const text = textOf(event.data);
    try {
      JSON.parse(text);
    } catch (error) {
      console.error(texts.parseError, error);
      return;
    }
    eventsChannel.dispatchEvent(new MessageEvent('message', { data: text }));
  };
  channel.addEventListener('close', onClosed);
  return channel;
}
