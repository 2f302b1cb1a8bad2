'use client';

// Test-only route: puts the REST helpers within reach of the browser tests as
// window.__e2eRest; each call resolves with the answer's status.
import { useEffect } from 'react';
import { apiPaths, publicFetch, restCall } from '@/lib/api';
import { loadStoredTokens, setStoredToken } from '@/lib/auth';

export default function AuthRestFixture() {
  useEffect(() => {
    (window as unknown as Record<string, unknown>).__e2eRest = {
      shareInfo: (code: string) => publicFetch(apiPaths.share.info(code)).then((r) => r.status),
      shareVerify: (shareCode: string, password: string) =>
        publicFetch(apiPaths.share.verify, 'POST', { shareCode, password }).then((r) => r.status),
      glossary: (affiliation: string) => publicFetch(apiPaths.publicGlossary(affiliation)).then((r) => r.status),
      getOrCreateShare: (docNum: number) => restCall(apiPaths.share.getOrCreate, 'POST', { docNum }).then((r) => r.status),
      setToken: (name: 'accessToken' | 'refreshToken', value: string, maxAge?: number) => setStoredToken(name, value, maxAge),
    };
    void loadStoredTokens().then(() => {
      document.body.dataset.restReady = '1';
    });
  }, []);
  return <main>rest fixture</main>;
}
