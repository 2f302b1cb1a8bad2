export type AuthErrorMessage = 'No valid token available' | 'Token refresh failed';

/** No valid token can be had: both tokens are gone and the user must sign in again. */
export class AuthError extends Error {
  override readonly name = 'AuthError';
  constructor(message: AuthErrorMessage) {
    super(message);
  }
}
