'use client';

// The live-share viewer's start for one share code: the document name, the stored rows, then the
// channel; a change of code starts anew and the old channel is removed.
import { useEffect, useRef, useState } from 'react';
import type { ShareSource } from '@/lib/share/share-source';
import { applyShareEvent, applyStoredRows, EMPTY_VIEWER_MODEL, type ViewerModel } from '@/lib/share/viewer-model';

export interface ShareSession {
  loading: boolean;
  docName: string;
  connected: boolean;
  model: ViewerModel;
}

export function useShareSession(shareCode: string, source: ShareSource): ShareSession {
  const [state, setState] = useState<ShareSession>({ loading: true, docName: '', connected: false, model: EMPTY_VIEWER_MODEL });
  const sourceRef = useRef(source);
  sourceRef.current = source;

  useEffect(() => {
    let live = true;
    let leave: (() => void) | null = null;
    setState({ loading: true, docName: '', connected: false, model: EMPTY_VIEWER_MODEL });
    const update = (change: (s: ShareSession) => ShareSession) => live && setState(change);
    const start = async () => {
      const src = sourceRef.current;
      try {
        try {
          const name = await src.documentName(shareCode);
          update((s) => ({ ...s, docName: name === '' ? 'Live Share' : name }));
        } catch (error) {
          console.error('Failed to load document info:', error);
        }
        try {
          const rows = await src.storedRows(shareCode);
          if (rows) update((s) => ({ ...s, model: applyStoredRows(s.model, rows) }));
        } catch (error) {
          console.error('Failed to load existing translations:', error);
        }
        if (!live) return;
        leave = src.join(shareCode, {
          onEvent: (event, payload) => update((s) => ({ ...s, model: applyShareEvent(s.model, event, payload) })),
          onJoined: () => update((s) => (s.connected ? s : { ...s, connected: true })),
        });
      } catch (error) {
        console.error('Failed to initialize share viewer:', error);
      }
      update((s) => ({ ...s, loading: false }));
    };
    void start();
    return () => {
      live = false;
      leave?.();
    };
  }, [shareCode]);

  return state;
}
