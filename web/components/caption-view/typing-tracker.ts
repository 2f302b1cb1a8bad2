// Which interpretations type themselves in, one character per tick. Captions already there when
// the panel first sees the lists (a reopened document, a panel made anew) are only recorded.
import type { InterpretationEntry, TranscriptionEntry } from '@/lib/session-events/transcript-model';
import { INITIAL_WINDOW } from './caption-layout';

export const TYPING_STEP_MS = 15;

export class TypingTracker {
  /** Index → characters typed so far. */
  readonly typed = new Map<number, number>();
  private readonly recorded = new Map<number, string>();
  private lastVersion = 0;
  private lastLength = 0;
  private primed = false;

  /** A change of the lists or the version; answers whether some index started typing. */
  observe(transcripts: readonly TranscriptionEntry[], interpretations: readonly InterpretationEntry[], version: number): boolean {
    const n = interpretations.length;
    // Emptied or rolled back: another document, whose captions are only recorded again.
    if (n < this.lastLength || version < this.lastVersion) this.forget();
    if (n === 0) return false;
    const counted = (version > this.lastVersion && version > 0) || n > this.lastLength;
    if (!counted) return false;
    const from = Math.max(0, n - INITIAL_WINDOW);
    let started = false;
    if (this.primed) {
      for (let i = from; i < n; i++) {
        const text = interpretations[i]?.text ?? '';
        const original = transcripts[i];
        if (text !== this.recorded.get(i) && original && text !== original.text && text !== '' && !this.typed.has(i)) {
          this.typed.set(i, 0);
          started = true;
        }
      }
    }
    this.primed = true;
    for (const index of [...this.recorded.keys()]) if (index < from) this.recorded.delete(index);
    for (let i = from; i < n; i++) this.recorded.set(i, interpretations[i]?.text ?? '');
    this.lastVersion = version;
    this.lastLength = n;
    return started;
  }

  /** One step: every typing index not yet at its text's end advances; the others are done. */
  tick(interpretations: readonly InterpretationEntry[]): void {
    for (const [index, count] of [...this.typed]) {
      const length = interpretations[index]?.text.length ?? 0;
      if (count < length) this.typed.set(index, count + 1);
      else this.typed.delete(index);
    }
  }

  private forget(): void {
    this.typed.clear();
    this.recorded.clear();
    this.lastVersion = 0;
    this.lastLength = 0;
    this.primed = false;
  }

  get active(): boolean {
    return this.typed.size > 0;
  }
}
