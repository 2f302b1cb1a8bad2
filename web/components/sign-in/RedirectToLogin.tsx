'use client';

import { useRouter } from 'next/navigation';
import { useEffect } from 'react';

/** The routes of earlier sign-in forms: replace themselves in history with "/login". */
export function RedirectToLogin() {
  const router = useRouter();
  useEffect(() => router.replace('/login'), [router]);
  return null;
}
