export * from './types';
export * from './seams';
export * from './session-store';
export { SessionProvider, useSession, useSessionStore } from './SessionContext';
