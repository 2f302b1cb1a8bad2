// Pushes the local tracks to the SFU session and renegotiates when the SFU asks for it at once.
import { jsonOf, sessionDescriptionOf, nonEmptyString, type MediaServerClient } from './client';
import type { PipelineTexts } from './pipeline-texts';
import { StartFetchError } from './start-fetch-error';

/** Answers the track name of the push. */
export async function pushLocalTracks(
  pc: RTCPeerConnection,
  client: MediaServerClient,
  sfuSessionId: string,
  texts: PipelineTexts,
): Promise<string> {
  const offer = await pc.createOffer();
  await pc.setLocalDescription(offer);
  const pushed = await client.pushTracks(sfuSessionId, offer);
  if (!pushed.ok) throw new StartFetchError(texts.pushFailed, pushed.status);
  const answer = await jsonOf(pushed);
  const tracks = Array.isArray(answer.tracks) ? answer.tracks : [];
  const trackName = nonEmptyString((tracks[0] as { trackName?: unknown } | undefined)?.trackName);
  if (trackName === undefined) throw new Error(texts.trackMissing);
  const remote = sessionDescriptionOf(answer.sessionDescription);
  if (remote) await pc.setRemoteDescription(remote);
  if (answer.requiresImmediateRenegotiation === true) {
    const again = await pc.createOffer();
    await pc.setLocalDescription(again);
    const renegotiated = await client.renegotiate(sfuSessionId, again);
    if (!renegotiated.ok) throw new StartFetchError(texts.renegotiateFailed, renegotiated.status);
    const description = sessionDescriptionOf((await jsonOf(renegotiated)).sessionDescription);
    if (description) await pc.setRemoteDescription(description);
  }
  return trackName;
}
