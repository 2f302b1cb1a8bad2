// The share of one document: the service answers the existing code and password or makes them.
import { apiPaths } from '@/lib/api/paths';
import { readJson, restCall } from '@/lib/api/rest';
import type { GetOrCreateShareAnswer } from '@/lib/api/types';
import { ignoreError } from '@/lib/errors/ignore-error';

export interface ShareInfo {
  shareCode: string;
  password: string;
  url: string;
}

/** Why a share could not be had: the service said no (a status), or its answer had no code. */
export class ShareCreateError extends Error {}

export async function getOrCreateShare(docNum: string, linkOf: (code: string) => string): Promise<ShareInfo> {
  // The document number travels as a number, as the service keeps it.
  const number = Number(docNum);
  const response = await restCall(apiPaths.share.getOrCreate, 'POST', { docNum: Number.isSafeInteger(number) ? number : docNum });
  if (!response.ok) {
    void response.body?.cancel().catch((error) => ignoreError('the body of an answer left unread is dropped either way', error));
    throw new ShareCreateError(`status ${response.status}`);
  }
  const answer = await readJson<Partial<GetOrCreateShareAnswer>>(response);
  const shareCode = answer?.shareCode;
  const password = answer?.password;
  if (typeof shareCode !== 'string' || shareCode === '' || typeof password !== 'string') {
    throw new ShareCreateError('the answer carries no share code');
  }
  return { shareCode, password, url: linkOf(shareCode) };
}
