export * from './types';
export * from './seams';
export * from './session-store';
export { SessionProvider, useAccountSlot, useSession, useSessionStore } from './SessionContext';
