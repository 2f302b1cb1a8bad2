// The computer-sound pipeline (desktop shell only): its own capture, SFU session, peer
// connection and interpretation session, without trickle ICE and without the mixer.
import type { MediaServerClient } from './client';
import { watchConnection } from './connection-watch';
import { createEventsChannel, createServerEventsChannel } from './data-channels';
import { pushLocalTracks } from './local-push';
import { addAudioTracks, createPeerConnection } from './peer-connection';
import { reconnectOnClose, type PipelineHooks } from './pipeline-hooks';
import { PIPELINE_TEXTS } from './pipeline-texts';
import { pullTtsTrack } from './remote-pulls';
import { createSfuSession } from './sfu-session';
import { buildSubscribeBody, type SubscribeInputs } from './subscribe-body';
import { pullSubscribedChannel, subscribeAnswerOf, subscribeSession } from './subscribe-flow';
import type { HiddenTtsAudio } from './tts-playback';
import { ignoreError } from '@/lib/errors/ignore-error';

const texts = PIPELINE_TEXTS.desktop;

export interface ComputerSoundCapture {
  stream: MediaStream;
  cleanup: (() => void | Promise<void>) | null;
}

export interface DesktopLive {
  pc: RTCPeerConnection | null;
  stream: MediaStream | null;
  track: MediaStreamTrack | null;
  sfuSessionId: string | null;
  backendSessionId: string | null;
  eventsChannel: RTCDataChannel | null;
  subscribedChannel: RTCDataChannel | null;
  cleanup: (() => void | Promise<void>) | null;
}

export function emptyDesktopLive(): DesktopLive {
  return {
    pc: null, stream: null, track: null, sfuSessionId: null, backendSessionId: null,
    eventsChannel: null, subscribedChannel: null, cleanup: null,
  };
}

export interface DesktopPipelineOptions {
  client: MediaServerClient;
  iceServers: RTCIceServer[];
  hooks: PipelineHooks;
  ttsAudio: HiddenTtsAudio;
  isDesktopMuted: boolean;
  /** The computer-sound capture; fails with "DESKTOP_CAPTURE_FAILED". */
  acquire: () => Promise<ComputerSoundCapture>;
  /** `stop_audio_capture` for "loopback". */
  stopLoopbackCapture: () => Promise<unknown>;
  subscribe: Omit<SubscribeInputs, 'sfuSessionId' | 'trackName'>;
}

export async function runDesktopPipeline(live: DesktopLive, options: DesktopPipelineOptions): Promise<void> {
  try {
    const capture = await options.acquire();
    live.stream = capture.stream;
    live.cleanup = capture.cleanup;
    const sfuSessionId = await createSfuSession(options.client, texts);
    if (sfuSessionId === null) throw new Error(texts.sessionFailed);
    live.sfuSessionId = sfuSessionId;

    const pc = createPeerConnection(options.iceServers);
    pc.ontrack = (event) => {
      if (event.track.kind === 'audio') options.ttsAudio.play(event.streams[0] ?? new MediaStream([event.track]));
    };
    const track = addAudioTracks(pc, capture.stream) ?? null;
    if (track) track.enabled = !options.isDesktopMuted;
    live.track = track;
    const serverEvents = createServerEventsChannel(pc, {
      texts,
      onOpen: options.hooks.onConnected,
      onClose: reconnectOnClose(options.hooks, 'desktop server-events'),
    });
    watchConnection(pc, options.hooks);
    live.pc = pc;
    const eventsChannel = createEventsChannel(pc, 'desktop', options.hooks.handleSessionEvent, texts, reconnectOnClose(options.hooks, 'desktop oai-events'));
    live.eventsChannel = eventsChannel;

    const trackName = await pushLocalTracks(pc, options.client, sfuSessionId, texts);
    const body = buildSubscribeBody('desktop', { ...options.subscribe, sfuSessionId, trackName });
    const answer = subscribeAnswerOf(await subscribeSession(options.client, body, texts));
    if (answer.backendSessionId !== undefined) {
      live.backendSessionId = answer.backendSessionId;
      if (answer.ttsTrackName !== undefined) {
        await pullTtsTrack(pc, options.client, sfuSessionId, answer.backendSessionId, answer.ttsTrackName, false);
      }
      if (answer.dataChannelName !== undefined) {
        await pullSubscribedChannel(
          options.client,
          {
            pc, sfuSessionId, eventsChannel,
            keepSubscribedChannel: (channel) => { live.subscribedChannel = channel; },
            onSubscribedClosed: reconnectOnClose(options.hooks, 'desktop subscribed channel'),
          },
          answer.backendSessionId, answer.dataChannelName, texts,
        );
      }
    }
    await serverEvents.opened;
    console.log('[Desktop] Session established, backend id:', live.backendSessionId);
  } catch (error) {
    console.error('[Desktop] Setup failed:', error);
    await releaseFailedDesktop(live, options);
    throw error;
  }
}

async function releaseFailedDesktop(live: DesktopLive, options: DesktopPipelineOptions): Promise<void> {
  try {
    live.pc?.close();
  } catch (error) {
    ignoreError('the connection may be closed already', error);
  }
  await options.stopLoopbackCapture().catch((error) => ignoreError('the desktop start failed with its own error: the loopback capture may never have started', error));
  try {
    await live.cleanup?.();
  } catch (error) {
    ignoreError('the capture is gone either way', error);
  }
  live.stream?.getTracks().forEach((track) => track.stop());
  Object.assign(live, emptyDesktopLive());
  options.ttsAudio.detach();
}
