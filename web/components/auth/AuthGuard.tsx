'use client';

import { useRouter } from 'next/navigation';
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { appConfig } from '@/lib/config/app-config';
import { AuthError } from '@/lib/auth/auth-error';
import { authFetch } from '@/lib/auth/requests';
import { clearTokens } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';
import { AuthLoadingView } from './AuthLoadingView';

export interface AuthGuardProps {
  children: ReactNode;
  requireApproval?: boolean;
  requireAdmin?: boolean;
  requireSuperAdmin?: boolean;
  userData?: UserProfile;
  onUserDataFetch?: (user: UserProfile) => void;
  /** Called when the failed load sends the user to the login page (before it does). */
  onLeaveForLogin?: () => void;
}

export type GuardDecision = 'show' | '/' | '/pending-approval';

/** Where a loaded user may go under the guard's flags. */
export function guardDecision(
  user: Pick<UserProfile, 'role' | 'is_approved'>,
  flags: { requireApproval: boolean; requireAdmin: boolean; requireSuperAdmin: boolean },
): GuardDecision {
  if (flags.requireSuperAdmin && user.role !== 'super_admin') return '/';
  if (flags.requireAdmin && user.role !== 'admin' && user.role !== 'super_admin') return '/';
  if (flags.requireApproval && !user.is_approved && user.role === 'user') return '/pending-approval';
  return 'show';
}

async function loadUser(): Promise<UserProfile | undefined> {
  const response = await authFetch(`${appConfig.api.orvelBaseUrl}/api/auth`);
  if (!response.ok) throw new Error('Failed to fetch user data');
  const body = (await response.json()) as { data?: UserProfile } | null;
  return body?.data;
}

/**
 * Loads the signed-in user (unless given) and shows the children only to an approved account
 * with the required role. Its checks run once per mounted guard.
 */
export function AuthGuard({
  children,
  requireApproval = true,
  requireAdmin = false,
  requireSuperAdmin = false,
  userData,
  onUserDataFetch,
  onLeaveForLogin,
}: AuthGuardProps) {
  const router = useRouter();
  const [passed, setPassed] = useState(false);
  const started = useRef(false);
  // The inputs as they were at mount: later changes do not run the checks again.
  const mountInputs = useRef({ requireApproval, requireAdmin, requireSuperAdmin, userData, onUserDataFetch, onLeaveForLogin });

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    const inputs = mountInputs.current;
    void (async () => {
      let decision: GuardDecision;
      try {
        const user = inputs.userData ?? (await loadUser());
        // A 2xx answer without a user record signs the user out like any other failed load.
        if (!user) throw new Error('Failed to fetch user data');
        if (!inputs.userData) inputs.onUserDataFetch?.(user);
        decision = guardDecision(user, inputs);
      } catch (error) {
        if (!(error instanceof AuthError)) console.error('Auth check failed:', error);
        clearTokens();
        inputs.onLeaveForLogin?.();
        router.replace('/login');
        return;
      }
      if (decision === 'show') setPassed(true);
      else router.replace(decision);
    })();
  }, [router]);

  return passed ? <>{children}</> : <AuthLoadingView />;
}
