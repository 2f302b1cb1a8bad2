'use client';

import { useEffect, useState } from 'react';
import { OverlayCaptions } from '@/components/caption-view/OverlayCaptions';
import { createSessionEventHandler } from '@/lib/session-events/session-event-handler';
import { TranscriptModel } from '@/lib/session-events/transcript-model';

declare global {
  interface Window {
    __e2eCaptions?: { handle: (source: 'mic' | 'desktop', text: string) => void };
  }
}

// Test-only route (built only into the browser tests' export): the caption panel drawing a
// transcript model that the test feeds with session events.
export default function CaptionsPage() {
  const [model] = useState(() => new TranscriptModel({ timestamp: () => '00 : 00', sessionId: () => 'e2e' }));
  const [version, setVersion] = useState(0);
  useEffect(() => {
    const unsubscribe = model.subscribe(() => setVersion(model.interpretationVersion));
    const handle = createSessionEventHandler({ model, outputLanguage: () => ({ code: 'ko' }) });
    window.__e2eCaptions = { handle };
    document.body.dataset.captionsReady = '1';
    return unsubscribe;
  }, [model]);
  return (
    <main className="h-screen bg-neutral-900">
      <OverlayCaptions
        transcriptionArray={model.transcriptionArray}
        interpretationArray={model.interpretationArray}
        interpretationVersion={version}
        textFontSize={16}
        align="center"
        inFlow
        inputLangCode="en"
        outputLangCode="ko"
        onFontSizeChange={() => {}}
        onAlignChange={() => {}}
      />
    </main>
  );
}
