'use client';

import { createContext, useContext } from 'react';
import type { UserProfile } from '@/lib/auth/user-profile';

/** The signed-in user as the session component received it, for the settings views. */
export const SettingsUserContext = createContext<UserProfile | null>(null);

export function useSettingsUser(): UserProfile | null {
  return useContext(SettingsUserContext);
}
