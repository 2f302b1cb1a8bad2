'use client';

// Test-only route: what a page sees of the tokens at its first render, and the status of a
// bearer request made as soon as it mounts.
import { useEffect, useState } from 'react';
import { authFetch, isLoggedIn } from '@/lib/auth';
import { appConfig } from '@/lib/config/app-config';

export default function TokenStartFixture() {
  const [firstRead] = useState(() => (isLoggedIn() ? 'signed in' : 'signed out'));
  const [load, setLoad] = useState('pending');
  useEffect(() => {
    authFetch(`${appConfig.api.orvelBaseUrl}/api/auth`).then(
      (r) => setLoad(String(r.status)),
      (e: Error) => setLoad(`${e.name}: ${e.message}`),
    );
  }, []);
  return (
    <main data-token-start>
      {firstRead}; user load: {load}
    </main>
  );
}
