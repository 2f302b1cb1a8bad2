import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { InterpretationEntry, TranscriptionEntry } from '@/lib/session-events/transcript-model';
import { TYPING_STEP_MS, TypingTracker } from './typing-tracker';

/** The typing table of a panel (characters typed per interpretation entry); a 15 ms timer runs only while something types. */
export function useTyping(
  transcripts: readonly TranscriptionEntry[],
  interpretations: readonly InterpretationEntry[],
  version: number,
): ReadonlyMap<InterpretationEntry, number> {
  const [tracker] = useState(() => new TypingTracker());
  const [, setTicks] = useState(0);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const length = transcripts.length;

  // Before paint, so a caption that starts typing never shows its whole text first.
  useLayoutEffect(() => {
    if (tracker.observe(transcripts, interpretations, version)) setTicks((n) => n + 1);
    if (!tracker.active || timer.current !== null) return;
    timer.current = setInterval(() => {
      tracker.tick();
      if (!tracker.active && timer.current !== null) {
        clearInterval(timer.current);
        timer.current = null;
      }
      setTicks((n) => n + 1);
    }, TYPING_STEP_MS);
  }, [tracker, transcripts, interpretations, version, length]);

  useEffect(() => () => {
    if (timer.current !== null) clearInterval(timer.current);
  }, []);

  return tracker.typed;
}
