// The microphone pipeline: its peer connection (built by the engine's start before the
// pipeline runs), then events channel, push, subscribe flow and the wait for "server-events".
import type { MediaServerClient } from './client';
import { watchConnection } from './connection-watch';
import { createEventsChannel, createServerEventsChannel, type ServerEventsChannel } from './data-channels';
import { addAudioTracks, createPeerConnection } from './peer-connection';
import { reconnectOnClose, type PipelineHooks } from './pipeline-hooks';
import { PIPELINE_TEXTS } from './pipeline-texts';
import { pushLocalTracks } from './local-push';
import { pullTtsTrack } from './remote-pulls';
import type { SignalingDatabase } from './signaling-database';
import { buildSubscribeBody, type SubscribeInputs } from './subscribe-body';
import { pullSubscribedChannel, subscribeAnswerOf, subscribeSession } from './subscribe-flow';
import { NO_SIGNALING, openSignaling, type Signaling } from './trickle-ice';
import type { HiddenTtsAudio, TtsHandoff } from './tts-playback';
import { ignoreError } from '@/lib/errors/ignore-error';

const texts = PIPELINE_TEXTS.mic;

/** The microphone's live objects, as the session holds them from the moment they are known. */
export interface MicLive {
  pc: RTCPeerConnection | null;
  stream: MediaStream | null;
  sfuSessionId: string | null;
  backendSessionId: string | null;
  signaling: Signaling;
  serverEvents: ServerEventsChannel | null;
  eventsChannel: RTCDataChannel | null;
  subscribedChannel: RTCDataChannel | null;
}

export function emptyMicLive(): MicLive {
  return {
    pc: null, stream: null, sfuSessionId: null, backendSessionId: null, signaling: NO_SIGNALING,
    serverEvents: null, eventsChannel: null, subscribedChannel: null,
  };
}

export interface MicConnectionOptions {
  iceServers: RTCIceServer[];
  sfuSessionId: string;
  stream: MediaStream;
  /** The open document number, or null: trickle ICE runs only with a document. */
  docNum: string | null;
  db: () => SignalingDatabase;
  tts: TtsHandoff;
  ttsAudio: HiddenTtsAudio;
  hooks: PipelineHooks;
}

/** Builds the microphone peer connection and its "server-events" channel into `live`. */
export function buildMicPeerConnection(live: MicLive, options: MicConnectionOptions): RTCPeerConnection {
  const pc = createPeerConnection(options.iceServers);
  live.pc = pc;
  live.sfuSessionId = options.sfuSessionId;
  live.stream = options.stream;
  const docNum = options.docNum;
  live.signaling = docNum !== null && docNum !== '' ? openSignaling(options.db(), docNum, options.sfuSessionId, pc) : NO_SIGNALING;
  const signaling = live.signaling;
  pc.onicecandidate = (event) => {
    if (event.candidate) signaling.sendCandidate(event.candidate);
  };
  pc.ontrack = (event) => {
    const stream = event.streams[0];
    if (stream && options.tts.isMixerUp()) {
      options.tts.attachTts(stream);
      options.ttsAudio.detach();
    } else if (event.track.kind === 'audio') {
      options.ttsAudio.play(stream ?? new MediaStream([event.track]));
    }
  };
  addAudioTracks(pc, options.stream);
  live.serverEvents = createServerEventsChannel(pc, {
    texts,
    onOpen: options.hooks.onConnected,
    onClose: reconnectOnClose(options.hooks, 'server-events'),
  });
  watchConnection(pc, options.hooks);
  return pc;
}

export interface MicPipelineOptions {
  client: MediaServerClient;
  hooks: PipelineHooks;
  /** Everything of the subscribe body but the ids this pipeline learns. */
  subscribe: Omit<SubscribeInputs, 'sfuSessionId' | 'trackName'>;
}

export async function runMicPipeline(live: MicLive, options: MicPipelineOptions): Promise<void> {
  const { pc, sfuSessionId, stream, serverEvents } = live;
  if (!pc || !sfuSessionId || !stream || !serverEvents) throw new Error('MIC_BOOTSTRAP_MISSING');
  const eventsChannel = createEventsChannel(pc, 'mic', options.hooks.handleSessionEvent, texts, reconnectOnClose(options.hooks, 'oai-events'));
  const trackName = await pushLocalTracks(pc, options.client, sfuSessionId, texts);

  const subscribed = (async () => {
    try {
      const body = buildSubscribeBody('mic', { ...options.subscribe, sfuSessionId, trackName });
      const answer = subscribeAnswerOf(await subscribeSession(options.client, body, texts));
      if (answer.backendSessionId === undefined) return;
      live.backendSessionId = answer.backendSessionId;
      if (answer.ttsTrackName !== undefined) {
        try {
          await pullTtsTrack(pc, options.client, sfuSessionId, answer.backendSessionId, answer.ttsTrackName, true);
        } catch (error) {
          console.error('[TTS Track] Subscribe error:', error);
        }
      }
      if (answer.dataChannelName !== undefined) {
        await pullSubscribedChannel(
          options.client,
          {
            pc, sfuSessionId, eventsChannel,
            keepSubscribedChannel: (channel) => { live.subscribedChannel = channel; },
            onSubscribedClosed: reconnectOnClose(options.hooks, 'subscribed channel'),
          },
          answer.backendSessionId, answer.dataChannelName, texts,
        );
      }
    } catch (error) {
      console.error('[Backend] Error:', error);
      throw error;
    }
  })();

  // Either may fail first; the other's later failure is not an unhandled rejection.
  subscribed.catch((error) => ignoreError('the pipeline awaits it beside the events channel and reports whichever fails first', error, 'debug'));
  live.eventsChannel = eventsChannel;
  await Promise.all([serverEvents.opened, subscribed]);
}
