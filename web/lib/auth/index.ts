export { AuthError, type AuthErrorMessage } from './auth-error';
export { authFetch, fetchWithRetry, isRestUrl, refreshAccessToken, type RequestDescription } from './requests';
export {
  clearTokens, getStoredToken, isLoggedIn, loadStoredTokens, removeStoredToken, setStoredToken, tokenStore,
  type TokenName,
} from './token-store';
export { DEFAULT_PROFILE_PICTURE, profilePictureUrl, type UserProfile, type UserRole } from './user-profile';
