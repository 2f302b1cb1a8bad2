'use client';

import { useState } from 'react';
import { AuthGuard } from '@/components/auth/AuthGuard';
import type { UserProfile } from '@/lib/auth/user-profile';
import { AdminDashboard } from './AdminDashboard';

/** The administration page behind the route guard: only "admin" and "super_admin" reach it. */
export function AdminPage() {
  const [user, setUser] = useState<UserProfile | null>(null);
  return (
    <AuthGuard requireAdmin onUserDataFetch={setUser}>
      {user && <AdminDashboard user={user} />}
    </AuthGuard>
  );
}
