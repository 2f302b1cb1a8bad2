'use client';

// Test-only route: the desktop overlay's docked session view (caption panel above the control
// bar) on a session store that the test drives. Session events fill the transcript model;
// window.__e2eOverlay.set changes the store's snapshot (recording, settings); documentArea shows
// or hides the signed-in bar's document area (also shown from the start by the query key document);
// level sets a source's voice activity, as the level events do.
import { Suspense, useEffect, useState } from 'react';
import { SessionCaptions } from '@/components/caption-view/SessionCaptions';
import { SessionControlBar } from '@/components/control-bar/SessionControlBar';
import { FixtureDeviceFlowSet } from '@/components/devices/testing/fixture-device-flows';
import { createSessionStore, SessionProvider, type SessionSettings, type SessionSnapshot } from '@/lib/session';
import { createSessionEventHandler } from '@/lib/session-events/session-event-handler';
import type { DocumentEntry } from '@/lib/api';
import { DocumentAreaProvider, usePublishDocumentArea } from '@/lib/document-history/document-area-slot';
import { TranscriptModel } from '@/lib/session-events/transcript-model';

export interface E2eOverlay {
  handle(source: 'mic' | 'desktop', text: string): void;
  set(change: Partial<Omit<SessionSnapshot, 'settings'>> & { settings?: Partial<SessionSettings> }): void;
  documentArea(shown: boolean): void;
  level(source: 'mic' | 'desktop', value: number): void;
}

function fixture(showDocumentArea: (shown: boolean) => void) {
  const store = createSessionStore();
  store.setActions({
    ...store.actions,
    updateSettings: (change: Partial<SessionSettings>) => store.set({ settings: { ...store.get().settings, ...change } }),
  });
  const model = new TranscriptModel({ timestamp: () => '00 : 00', sessionId: () => 'e2e' });
  const handle = createSessionEventHandler({ model, outputLanguage: () => ({ code: 'ko' }) });
  const api: E2eOverlay = {
    handle,
    set: ({ settings, ...rest }) => store.set({ ...rest, ...(settings ? { settings: { ...store.get().settings, ...settings } } : {}) }),
    documentArea: showDocumentArea,
    level: (source, value) => store.levels.set(source, value),
  };
  return { store, model, api };
}

// The signed-in overlay's document area (title field, history, new document), as its account fills it.
function DocumentArea() {
  const [title, setTitle] = useState('Weekly meeting');
  const [docList, setDocList] = useState<DocumentEntry[]>([{ doc_num: 7, doc_name: 'Weekly meeting', timestamp: '2026-12-01T09:00:00Z' }]);
  usePublishDocumentArea({ title, setTitle, docList, setDocList });
  return null;
}

export default function OverlaySessionFixture() {
  const [withDocument, setWithDocument] = useState(() => typeof window !== 'undefined' && new URLSearchParams(window.location.search).has('document'));
  const [{ store, model, api }] = useState(() => fixture(setWithDocument));
  const [ready, setReady] = useState(false);
  useEffect(() => {
    (window as unknown as Record<string, unknown>).__e2eOverlay = api;
    setReady(true);
  }, [api]);
  return (
    <main data-overlay-ready={ready ? '1' : undefined}>
      <Suspense>
        <DocumentAreaProvider>
          {withDocument && <DocumentArea />}
          <SessionProvider store={store}>
            <FixtureDeviceFlowSet>
              <SessionCaptions model={model} bar={<SessionControlBar onRecordRoute />} inlineBar={<SessionControlBar onRecordRoute inline />} />
            </FixtureDeviceFlowSet>
          </SessionProvider>
        </DocumentAreaProvider>
      </Suspense>
    </main>
  );
}
