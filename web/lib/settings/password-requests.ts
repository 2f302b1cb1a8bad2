// The three token-free calls of the password change. Nothing here logs: a code, a token or a
// password must not reach the console; the new password leaves the page only in the reset call.
import { apiPaths } from '@/lib/api/paths';
import { publicFetch, readJson } from '@/lib/api/rest';

export type PasswordCallResult<T = undefined> =
  | { ok: true; value: T }
  | { ok: false; reason: 'refused'; message: string | null }
  | { ok: false; reason: 'network' };

function messageOf(body: unknown): string | null {
  if (body === null || typeof body !== 'object') return null;
  const message = (body as { message?: unknown }).message;
  return typeof message === 'string' && message !== '' ? message : null;
}

async function post<T>(path: string, body: unknown, take: (json: unknown) => T | undefined): Promise<PasswordCallResult<T>> {
  let response: Response;
  try {
    response = await publicFetch(path, 'POST', body);
  } catch {
    return { ok: false, reason: 'network' };
  }
  const json = await readJson<unknown>(response);
  if (!response.ok) return { ok: false, reason: 'refused', message: messageOf(json) };
  const value = take(json);
  return value === undefined ? { ok: false, reason: 'refused', message: messageOf(json) } : { ok: true, value };
}

export function sendResetCode(email: string): Promise<PasswordCallResult<null>> {
  return post(apiPaths.auth.forgotPassword, { email }, () => null);
}

export function verifyResetCode(email: string, code: string): Promise<PasswordCallResult<string>> {
  return post(apiPaths.auth.verifyResetOtp, { email, otp: Number(code) }, (json) => {
    const token = (json as { data?: { resetToken?: unknown } } | null)?.data?.resetToken;
    return typeof token === 'string' && token !== '' ? token : undefined;
  });
}

export function resetPassword(resetToken: string, newPassword: string): Promise<PasswordCallResult<null>> {
  return post(apiPaths.auth.resetPassword, { resetToken, newPassword }, () => null);
}
