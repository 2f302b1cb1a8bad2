// The new-password policy and the verification code's form, as the REST service checks them.
export const PASSWORD_POLICY = /^(?=.*[a-z])(?=.*[A-Z])(?=.*\d)(?=.*[!@#$%^&*])[A-Za-z\d!@#$%^&*]{8,20}$/;
export const VERIFICATION_CODE = /^\d{6}$/;

export function passwordMeetsPolicy(password: string): boolean {
  return PASSWORD_POLICY.test(password);
}

export function isVerificationCode(code: string): boolean {
  return VERIFICATION_CODE.test(code);
}

/** The requirement list beside the inputs, each with whether the password meets it. */
export function passwordRequirements(password: string) {
  return [
    { key: 'setReq8to20', met: password.length >= 8 && password.length <= 20 && /^[A-Za-z\d!@#$%^&*]*$/.test(password) },
    { key: 'setReqUppercase', met: /[A-Z]/.test(password) },
    { key: 'setReqLowercase', met: /[a-z]/.test(password) },
    { key: 'setReqDigit', met: /\d/.test(password) },
    { key: 'setReqSpecial', met: /[!@#$%^&*]/.test(password) },
  ] as const;
}

/** Why a submit is refused, policy first; null when the reset may be sent. */
export function newPasswordError(password: string, confirmation: string): 'setPasswordPolicyError' | 'setPasswordMismatch' | null {
  if (!passwordMeetsPolicy(password)) return 'setPasswordPolicyError';
  if (password !== confirmation) return 'setPasswordMismatch';
  return null;
}
