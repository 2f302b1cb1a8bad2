'use client';

// Test-only route: the route guard around a marker, its flags from the query
// (admin=1, superadmin=1, approval=0).
import { useEffect, useState } from 'react';
import { AuthGuard } from '@/components/auth';
import type { UserProfile } from '@/lib/auth';

interface Flags {
  requireAdmin: boolean;
  requireSuperAdmin: boolean;
  requireApproval: boolean;
}

export default function AuthGuardFixture() {
  const [flags, setFlags] = useState<Flags | null>(null);
  const [user, setUser] = useState<UserProfile | null>(null);
  useEffect(() => {
    const q = new URLSearchParams(window.location.search);
    setFlags({
      requireAdmin: q.get('admin') === '1',
      requireSuperAdmin: q.get('superadmin') === '1',
      requireApproval: q.get('approval') !== '0',
    });
  }, []);
  if (!flags) return null;
  return (
    <AuthGuard {...flags} onUserDataFetch={setUser}>
      <main data-guarded>guarded: {user?.email}</main>
    </AuthGuard>
  );
}
