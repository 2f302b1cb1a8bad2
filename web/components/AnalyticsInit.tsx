'use client';

import { useEffect } from 'react';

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
      .catch(() => {});
  }, []);
  return null;
}
