import { useCallback, useSyncExternalStore } from 'react';
import type { TranscriptModel } from './transcript-model';

/** The model's change counter, re-rendering the caller when the transcript changes. */
export function useTranscriptVersion(model: TranscriptModel): number {
  return useSyncExternalStore(
    useCallback((listener) => model.subscribe(listener), [model]),
    () => model.interpretationVersion,
    () => model.interpretationVersion,
  );
}
