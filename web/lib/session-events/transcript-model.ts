// The bilingual transcript: two index-aligned lists (originals and their interpretations), one
// index per spoken segment of either source. Mutated in place; views learn of changes through
// `interpretationVersion`, bumped at most once per animation frame.
import type { PipelineSource } from '@/lib/media-server/pipeline-texts';

export type SegmentSource = PipelineSource;

export interface TranscriptionEntry {
  role: 'user';
  text: string;
  timestamp: string;
  sessionId?: string;
  contentIndex?: number;
  source?: SegmentSource;
  lang?: string;
  speakerNum?: number;
}

export interface InterpretationEntry {
  role: 'user';
  text: string;
  timestamp: string;
  source?: SegmentSource;
  lang?: string;
  contentIndex?: number;
}

/** Segments of a stored document, as the document loader rebuilt them. */
export interface RestoredSegments {
  transcription: TranscriptionEntry[];
  interpretation: InterpretationEntry[];
  /** Index → the transcript text whose translation the interpretation holds. */
  marks: Map<number, string>;
  /** `sessionId`: the client session id of the recording that made the segment, when stored. */
  keys: Array<{ source: SegmentSource; contentIndex: number; index: number; sessionId?: string }>;
}

export interface TranscriptModelOptions {
  /** Elapsed recording time as the entries show it ("mm : ss"). */
  timestamp: () => string;
  /** The client session id of the running recording. */
  sessionId: () => string;
  /** Runs the callback at the next animation frame. */
  scheduleFrame?: (callback: () => void) => void;
}

type Listener = () => void;

function defaultScheduleFrame(callback: () => void): void {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => callback());
  else setTimeout(callback, 16);
}

// A segment is known by the recording that made it as well as by its source and content index:
// the server numbers each session's segments from wherever it likes (often 0 again), so a new
// recording in a reopened document, or one resumed after a reconnection, never lands on a
// stored segment.
const segmentKey = (sessionId: string, source: SegmentSource, contentIndex: number) => `${sessionId}\n${source}-${contentIndex}`;

export class TranscriptModel {
  readonly transcriptionArray: TranscriptionEntry[] = [];
  readonly interpretationArray: InterpretationEntry[] = [];
  /** Index → the transcript text whose finished translation the interpretation holds. */
  readonly translatedContentRef = new Map<number, string>();
  /** Index → interpretation text gathered from the deltas of an unfinished segment. */
  readonly deltaBuffers = new Map<number, string>();
  private readonly segmentKeys = new Map<string, number>();
  private version = 0;
  private bumpPending = false;
  private readonly listeners = new Set<Listener>();
  private readonly scheduleFrame: (callback: () => void) => void;

  constructor(private readonly options: TranscriptModelOptions) {
    this.scheduleFrame = options.scheduleFrame ?? defaultScheduleFrame;
  }

  get interpretationVersion(): number {
    return this.version;
  }

  /** The elapsed recording time now, as entries carry it. */
  now(): string {
    return this.options.timestamp();
  }

  /** The index of a segment, appending empty entries for one not seen before. */
  segmentIndexFor(source: SegmentSource, contentIndex: number): number {
    const sessionId = this.options.sessionId();
    const key = segmentKey(sessionId, source, contentIndex);
    const known = this.segmentKeys.get(key);
    if (known !== undefined) return known;
    const index = this.transcriptionArray.length;
    this.transcriptionArray.push({
      role: 'user',
      text: '',
      timestamp: this.now(),
      sessionId,
      contentIndex,
      source,
    });
    while (this.interpretationArray.length <= index) this.interpretationArray.push(this.emptyInterpretation(source));
    this.segmentKeys.set(key, index);
    return index;
  }

  /** The transcription entry at index, the list first padded with empty entries. */
  transcriptionAt(index: number): TranscriptionEntry {
    while (this.transcriptionArray.length <= index) {
      this.transcriptionArray.push({ role: 'user', text: '', timestamp: this.now(), sessionId: this.options.sessionId() });
    }
    return this.transcriptionArray[index];
  }

  /** The interpretation entry at index, the list first padded with empty entries. */
  interpretationAt(index: number, source?: SegmentSource): InterpretationEntry {
    while (this.interpretationArray.length <= index) this.interpretationArray.push(this.emptyInterpretation(source));
    return this.interpretationArray[index];
  }

  /** Asks for one version increment; all requests within one frame give a single one. */
  changed(): void {
    if (this.bumpPending) return;
    this.bumpPending = true;
    this.scheduleFrame(() => {
      this.bumpPending = false;
      this.version += 1;
      for (const listener of [...this.listeners]) listener();
    });
  }

  /** A stop forgets which segment has which index; a later recording appends after the old ones. */
  clearSegmentKeys(): void {
    this.segmentKeys.clear();
  }

  /** Another document: everything emptied, the version back to 0. */
  reset(): void {
    this.transcriptionArray.length = 0;
    this.interpretationArray.length = 0;
    this.translatedContentRef.clear();
    this.deltaBuffers.clear();
    this.segmentKeys.clear();
    this.version = 0;
    for (const listener of [...this.listeners]) listener();
  }

  /** For the document loader: the key of a restored segment, under the recording that made it. */
  rememberSegment(source: SegmentSource, contentIndex: number, index: number, sessionId = ''): void {
    this.segmentKeys.set(segmentKey(sessionId, source, contentIndex), index);
  }

  /**
   * The stored document's segments. A recording that started while they loaded keeps what it
   * added: its segments move behind the restored ones (with their marks, buffers and keys), and
   * its keys win over restored keys of the same recording.
   */
  restore(restored: RestoredSegments): void {
    const addedT = this.transcriptionArray.splice(0);
    const addedI = this.interpretationArray.splice(0);
    const added = addedT.length > 0 || addedI.length > 0;
    const transcription = [...restored.transcription];
    const interpretation = [...restored.interpretation];
    let shift = 0;
    if (added) {
      shift = Math.max(transcription.length, interpretation.length);
      while (transcription.length < shift) transcription.push({ role: 'user', text: '', timestamp: '' });
      while (interpretation.length < shift) interpretation.push({ role: 'user', text: '', timestamp: '' });
    }
    const shifted = <T>(map: Map<number, T>) => [...map].map(([index, value]) => [index + shift, value] as const);
    const marks = shifted(this.translatedContentRef);
    const buffers = shifted(this.deltaBuffers);
    const liveKeys = [...this.segmentKeys].map(([key, index]) => [key, index + shift] as const);
    this.transcriptionArray.push(...transcription, ...addedT);
    this.interpretationArray.push(...interpretation, ...addedI);
    this.translatedContentRef.clear();
    for (const [index, text] of restored.marks) this.translatedContentRef.set(index, text);
    for (const [index, text] of marks) this.translatedContentRef.set(index, text);
    this.deltaBuffers.clear();
    for (const [index, text] of buffers) this.deltaBuffers.set(index, text);
    this.segmentKeys.clear();
    for (const { source, contentIndex, index, sessionId } of restored.keys) this.rememberSegment(source, contentIndex, index, sessionId);
    for (const [key, index] of liveKeys) this.segmentKeys.set(key, index);
    this.changed();
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private emptyInterpretation(source?: SegmentSource): InterpretationEntry {
    return { role: 'user', text: '', timestamp: this.now(), ...(source ? { source } : {}) };
  }
}
