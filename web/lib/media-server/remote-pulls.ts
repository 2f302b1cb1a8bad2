// What a subscribe answer lets the client pull from the backend session: the interpreter voice
// (a renegotiation the SFU offers) and the negotiated data channel.
import { jsonOf, sessionDescriptionOf, textOf, type MediaServerClient } from './client';
import type { PipelineTexts } from './pipeline-texts';
import { StartFetchError } from './start-fetch-error';

export interface TtsPullResult {
  /** False when the SFU refused the pull. */
  pulled: boolean;
}

/**
 * Pulls the TTS track: the SFU's offer becomes the remote description and our answer goes back.
 * `strict` (microphone) raises on a refused pull or renegotiation; otherwise a refused pull is
 * skipped and the renegotiation's answer is not checked.
 */
export async function pullTtsTrack(
  pc: RTCPeerConnection,
  client: MediaServerClient,
  sfuSessionId: string,
  backendSessionId: string,
  ttsTrackName: string,
  strict: boolean,
): Promise<TtsPullResult> {
  const pulled = await client.pullTrack(sfuSessionId, backendSessionId, ttsTrackName);
  if (!pulled.ok) {
    if (strict) throw new Error(`TTS track subscribe failed: ${pulled.status} ${await textOf(pulled)}`);
    return { pulled: false };
  }
  const offer = sessionDescriptionOf((await jsonOf(pulled)).sessionDescription);
  if (offer) await pc.setRemoteDescription(offer);
  const answer = await pc.createAnswer();
  await pc.setLocalDescription(answer);
  const renegotiated = await client.renegotiate(sfuSessionId, answer);
  if (strict && !renegotiated.ok) {
    throw new Error(`TTS renegotiate failed: ${renegotiated.status} ${await textOf(renegotiated)}`);
  }
  return { pulled: true };
}

/** Asks the SFU for the backend's data channel; answers the negotiated id. */
export async function pullDataChannelId(
  client: MediaServerClient,
  sfuSessionId: string,
  backendSessionId: string,
  dataChannelName: string,
  texts: PipelineTexts,
): Promise<number> {
  const response = await client.pullDataChannel(sfuSessionId, backendSessionId, dataChannelName);
  if (!response.ok) throw new StartFetchError(texts.dataChannelFailed + (await textOf(response)), response.status);
  const channels = (await jsonOf(response)).dataChannels;
  const id = Array.isArray(channels) ? (channels[0] as { id?: unknown } | undefined)?.id : undefined;
  if (typeof id !== 'number' || !Number.isInteger(id) || id < 0 || id > 65534) throw new Error(texts.dataChannelIdMissing);
  return id;
}
