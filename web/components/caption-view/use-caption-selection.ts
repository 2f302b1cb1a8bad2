import { useCallback, useRef, useState } from 'react';
import type { TranscriptionEntry } from '@/lib/session-events/transcript-model';

/**
 * The selected caption (one index for both lists); clicking the selected one clears it. The
 * selection holds the caption's entry, so it stays on its caption when the oldest give way and
 * the indexes move.
 */
export function useCaptionSelection(transcripts: readonly TranscriptionEntry[]): [number | null, (index: number) => void] {
  const [selected, setSelected] = useState<TranscriptionEntry | null>(null);
  const list = useRef(transcripts);
  list.current = transcripts;
  const toggle = useCallback((index: number) => {
    const entry = list.current[index] ?? null;
    setSelected((current) => (current === entry ? null : entry));
  }, []);
  const index = selected === null ? -1 : transcripts.lastIndexOf(selected);
  return [index < 0 ? null : index, toggle];
}
