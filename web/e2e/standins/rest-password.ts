// The REST stand-in's password change and settings look-ups: a code "sent" to the account's
// e-mail (a fixed one, since no mail leaves the machine), its check that hands out a one-time
// reset token, and the reset that takes the token and a new password under the service's
// policy. Also the administrator's e-mail and a plan answer for an account without a
// subscription. It prints nothing of a code, token or password.
import { randomBytes } from 'node:crypto';
import type { AccountAnswer } from './rest-account';
import { jsonObjectOf as parsed } from './http-helpers';

export const STANDIN_RESET_CODE = '246810';
export const STANDIN_ADMIN_EMAIL = 'admin@example.test';
const POLICY = /^(?=.*[a-z])(?=.*[A-Z])(?=.*\d)(?=.*[!@#$%^&*])[A-Za-z\d!@#$%^&*]{8,20}$/;

export interface PasswordStandIn {
  answer(request: { method: string; url: string; body: string }): AccountAnswer | undefined;
  /** The e-mails a code went to, and how many passwords were changed. */
  state(): { codesSentTo: string[]; passwordsChanged: number };
}

export function createPasswordStandIn(): PasswordStandIn {
  const codesSentTo: string[] = [];
  // Reset tokens handed out and not yet used, with the e-mail they were made for.
  const tokens = new Map<string, string>();
  let passwordsChanged = 0;
  const refused = (status: number, message: string): AccountAnswer => ({ status, body: { success: false, message } });

  return {
    state: () => ({ codesSentTo: codesSentTo.slice(), passwordsChanged }),
    answer({ method, url, body }) {
      const path = url.split('?', 1)[0];
      if (method === 'GET' && path === '/api/user/affiliation/admin') return { status: 200, body: { success: true, data: { adminEmail: STANDIN_ADMIN_EMAIL } } };
      if (method === 'GET' && path === '/api/billing/plans') return { status: 200, body: { success: true, eligible: false, current: null } };
      if (method !== 'POST') return undefined;
      const fields = parsed(body);
      if (path === '/api/auth/forgot-password') {
        const email = fields?.email;
        if (typeof email !== 'string' || !/^[^@\s]+@[^@\s]+$/.test(email)) return refused(400, 'A valid email is required');
        codesSentTo.push(email);
        return { status: 200, body: { success: true } };
      }
      if (path === '/api/auth/verify-reset-otp') {
        const email = fields?.email;
        // The service takes the code as a number; six digits with leading zeros included.
        const otp = fields?.otp;
        if (typeof email !== 'string' || !codesSentTo.includes(email)) return refused(400, 'No verification code was sent');
        if (typeof otp !== 'number' || String(otp).padStart(6, '0') !== STANDIN_RESET_CODE) return refused(400, 'Incorrect verification code.');
        const token = randomBytes(16).toString('hex');
        tokens.set(token, email);
        return { status: 200, body: { success: true, data: { resetToken: token } } };
      }
      if (path === '/api/auth/reset-password') {
        const token = fields?.resetToken;
        const password = fields?.newPassword;
        if (typeof token !== 'string' || !tokens.has(token)) return refused(401, 'The reset token is invalid or expired');
        if (typeof password !== 'string' || !POLICY.test(password)) return refused(400, 'The password does not meet the requirements');
        tokens.delete(token);
        passwordsChanged++;
        return { status: 200, body: { success: true } };
      }
      return undefined;
    },
  };
}
