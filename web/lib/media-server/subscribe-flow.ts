// After the push: subscribe to an interpretation session, then pull its voice and its data
// channel. Shared by both pipelines; they differ in how strict the voice pull is.
import { jsonOf, nonEmptyString, textOf, type MediaServerClient } from './client';
import { createSubscribedChannel } from './data-channels';
import type { PipelineTexts } from './pipeline-texts';
import { pullDataChannelId } from './remote-pulls';
import { StartFetchError } from './start-fetch-error';
import type { SubscribeBody } from './subscribe-body';

export interface SubscribeFlowTarget {
  pc: RTCPeerConnection;
  sfuSessionId: string;
  eventsChannel: RTCDataChannel;
  keepSubscribedChannel: (channel: RTCDataChannel | null) => void;
  /** After the reference is dropped: the session's events ended. */
  onSubscribedClosed: () => void;
}

export async function subscribeSession(client: MediaServerClient, body: SubscribeBody, texts: PipelineTexts): Promise<Record<string, unknown>> {
  const response = await client.subscribe(body);
  if (!response.ok) throw new StartFetchError(texts.subscribeFailed + (await textOf(response)), response.status);
  return jsonOf(response);
}

export async function pullSubscribedChannel(
  client: MediaServerClient,
  target: SubscribeFlowTarget,
  backendSessionId: string,
  dataChannelName: string,
  texts: PipelineTexts,
): Promise<void> {
  const id = await pullDataChannelId(client, target.sfuSessionId, backendSessionId, dataChannelName, texts);
  const channel = createSubscribedChannel(target.pc, dataChannelName, id, target.eventsChannel, texts, () => {
    target.keepSubscribedChannel(null);
    target.onSubscribedClosed();
  });
  target.keepSubscribedChannel(channel);
}

/** The answer's backend session id, TTS track name and data channel name. */
export function subscribeAnswerOf(answer: Record<string, unknown>) {
  return {
    backendSessionId: nonEmptyString(answer.backendSessionId),
    ttsTrackName: nonEmptyString(answer.ttsTrackName),
    dataChannelName: nonEmptyString(answer.dataChannelName),
  };
}
