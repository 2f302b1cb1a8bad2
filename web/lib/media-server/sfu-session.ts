// A new SFU session: one per peer connection.
import { jsonOf, nonEmptyString, type MediaServerClient } from './client';
import type { PipelineTexts } from './pipeline-texts';
import { StartFetchError } from './start-fetch-error';

/** Answers the session id, or null when the answer has none. */
export async function createSfuSession(
  client: MediaServerClient,
  texts: PipelineTexts,
  timeoutMs?: number,
): Promise<string | null> {
  const response = await client.newSession({ timeoutMs });
  if (!response.ok) throw new StartFetchError(texts.sessionFailed, response.status);
  return nonEmptyString((await jsonOf(response)).sessionId) ?? null;
}
