export { AuthGuard, guardDecision, type AuthGuardProps, type GuardDecision } from './AuthGuard';
export { AuthLoadingView } from './AuthLoadingView';
export { TokenStoreGate } from './TokenStoreGate';
