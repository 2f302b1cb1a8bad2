// Which interpretations type themselves in, one character per tick. Captions already there when
// the panel first sees the lists (a reopened document, a panel made anew) are only recorded.
// A caption is known by its entry, not by its index: when the oldest segments give way, every
// index moves, and a caption must neither type again nor stop typing for that.
import type { InterpretationEntry, TranscriptionEntry } from '@/lib/session-events/transcript-model';
import { INITIAL_WINDOW } from './caption-layout';

export const TYPING_STEP_MS = 15;

export class TypingTracker {
  /** Interpretation entry → characters typed so far. */
  readonly typed = new Map<InterpretationEntry, number>();
  private recorded = new WeakMap<InterpretationEntry, string>();
  private lastVersion = 0;
  /** The newest entry at the last look. */
  private newest: InterpretationEntry | undefined;
  private primed = false;

  /** A change of the lists or the version; answers whether some caption started typing. */
  observe(transcripts: readonly TranscriptionEntry[], interpretations: readonly InterpretationEntry[], version: number): boolean {
    const n = interpretations.length;
    // Emptied or rolled back: another document, whose captions are only recorded again. (Fewer
    // captions than before say nothing: the oldest may have given way.)
    if (n === 0 || version < this.lastVersion) this.forget();
    if (n === 0) return false;
    const counted = (version > this.lastVersion && version > 0) || interpretations[n - 1] !== this.newest;
    if (!counted) return false;
    const from = Math.max(0, n - INITIAL_WINDOW);
    let started = false;
    if (this.primed) {
      for (let i = from; i < n; i++) {
        const entry = interpretations[i];
        const original = transcripts[i];
        if (!entry || !original) continue;
        const text = entry.text;
        if (text !== this.recorded.get(entry) && text !== original.text && text !== '' && !this.typed.has(entry)) {
          this.typed.set(entry, 0);
          started = true;
        }
      }
    }
    this.primed = true;
    for (let i = from; i < n; i++) {
      const entry = interpretations[i];
      if (entry) this.recorded.set(entry, entry.text);
    }
    this.lastVersion = version;
    this.newest = interpretations[n - 1];
    return started;
  }

  /** One step: every typing caption not yet at its text's end advances; the others are done. */
  tick(): void {
    for (const [entry, count] of [...this.typed]) {
      if (count < entry.text.length) this.typed.set(entry, count + 1);
      else this.typed.delete(entry);
    }
  }

  private forget(): void {
    this.typed.clear();
    this.recorded = new WeakMap();
    this.lastVersion = 0;
    this.newest = undefined;
    this.primed = false;
  }

  get active(): boolean {
    return this.typed.size > 0;
  }
}
