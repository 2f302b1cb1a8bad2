'use client';

import { useEffect } from 'react';
import { ignoreError } from '@/lib/errors/ignore-error';

/** Starts usage analytics when the build carries an Amplitude key; this build carries none. */
export function AnalyticsInit() {
  useEffect(() => {
    const apiKey = process.env.NEXT_PUBLIC_AMPLITUDE_API_KEY ?? '';
    if (!apiKey) return;
    import('@amplitude/analytics-browser')
      .then((amplitude) =>
        amplitude.init(apiKey, {
          defaultTracking: { sessions: true, pageViews: true, formInteractions: true, fileDownloads: true },
        }),
      )
      .catch((error) => ignoreError('analytics are optional: the page works without them', error));
  }, []);
  return null;
}
