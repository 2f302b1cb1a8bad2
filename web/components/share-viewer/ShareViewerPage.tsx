'use client';

import { useSearchParams } from 'next/navigation';
import { SpinnerIcon } from '@/components/ui';
import { shareSource, type ShareSource } from '@/lib/share/share-source';
import { LiveShareView } from './LiveShareView';
import { SharePasswordGate } from './SharePasswordGate';

/** The route "/share": the password form for the link's code, then the live view. */
export function ShareViewerPage({ source = shareSource }: { source?: ShareSource }) {
  const query = useSearchParams();
  const code = query.get('code');
  if (!code) return <ShareLoading />;
  // A new code (or password) in the query starts the gate anew.
  return (
    <SharePasswordGate key={`${code}\n${query.get('pw') ?? ''}`} shareCode={code} linkPassword={query.get('pw')} source={source}>
      <LiveShareView shareCode={code} source={source} />
    </SharePasswordGate>
  );
}

function ShareLoading() {
  return (
    <div role="status" data-share-loading="" className="flex h-screen flex-col items-center justify-center gap-3">
      <SpinnerIcon className="h-6 w-6 animate-spin opacity-60" />
      <p className="text-sm text-neutral-500">Loading...</p>
    </div>
  );
}
