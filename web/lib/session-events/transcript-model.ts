// The bilingual transcript: two index-aligned lists (originals and their interpretations), one
// index per spoken segment of either source. Mutated in place; views learn of changes through
// `interpretationVersion`, bumped at most once per animation frame.
//
// Memory is bounded as the caption view bounds what it draws: the texts of the newest segments
// are kept up to a budget, and beyond it the oldest segments' texts are released (their entries
// stay, empty, so no index moves: the views, the translation marks and the server's segment
// indexes keep meaning the same segment). The number of segments is bounded too: a new segment
// that finds the transcript full makes the oldest ones give way, dropped from the front of both
// lists at once (every index then moves down by as many; `droppedSegments` says how many went,
// for what names a segment by its index in the document). Only the page's copy goes: the server
// keeps every segment of a recording made into a document.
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

/**
 * Characters the kept texts may hold in all (originals, interpretations, translation marks and
 * unfinished interpretations, each counted even where two share one text): far more than a day
 * of speech in both languages, far less than what a server sending captions without end can fill.
 */
export const TRANSCRIPT_TEXT_BUDGET = 4_000_000;
/** Segments the transcript holds at most (a day of speech has some tens of thousands). */
export const MAX_TRANSCRIPT_SEGMENTS = 50_000;
/**
 * The share of the most segments that gives way at once when a new one finds the transcript full:
 * every drop moves each index and each key, so it happens once per so many new segments.
 */
const SEGMENTS_DROPPED_PER_MAX = 1 / 50;

export interface TranscriptModelOptions {
  /** Elapsed recording time as the entries show it ("mm : ss"). */
  timestamp: () => string;
  /** The client session id of the running recording. */
  sessionId: () => string;
  /** Runs the callback at the next animation frame. */
  scheduleFrame?: (callback: () => void) => void;
  /** Default `TRANSCRIPT_TEXT_BUDGET`. */
  textBudget?: number;
  /** Default `MAX_TRANSCRIPT_SEGMENTS`. */
  maxSegments?: number;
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
  private readonly textBudget: number;
  private readonly maxSegments: number;
  /** Characters counted per index, and in all. */
  private readonly counted: number[] = [];
  private countedTotal = 0;
  /** Indexes below this had their texts released. */
  private releasedBelow = 0;
  private dropped = 0;
  private warned = { released: false, dropped: false };

  constructor(private readonly options: TranscriptModelOptions) {
    this.scheduleFrame = options.scheduleFrame ?? defaultScheduleFrame;
    this.textBudget = options.textBudget ?? TRANSCRIPT_TEXT_BUDGET;
    this.maxSegments = Math.max(1, options.maxSegments ?? MAX_TRANSCRIPT_SEGMENTS);
  }

  get interpretationVersion(): number {
    return this.version;
  }

  /**
   * Segments let go from the front since the model was last emptied or refilled: the segment at
   * index i is the document's segment i + droppedSegments.
   */
  get droppedSegments(): number {
    return this.dropped;
  }

  /** The elapsed recording time now, as entries carry it. */
  now(): string {
    return this.options.timestamp();
  }

  /**
   * The index of a segment, appending empty entries for one not seen before (the oldest give way
   * when the transcript holds its most segments); null for a segment whose texts were released:
   * its events change nothing.
   */
  segmentIndexFor(source: SegmentSource, contentIndex: number): number | null {
    const sessionId = this.options.sessionId();
    const key = segmentKey(sessionId, source, contentIndex);
    const known = this.segmentKeys.get(key);
    if (known !== undefined) return this.isReleased(known) ? null : known;
    const held = this.segmentCount();
    if (held >= this.maxSegments) this.dropOldest(held - this.maxSegments + Math.ceil(this.maxSegments * SEGMENTS_DROPPED_PER_MAX));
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

  /** Whether the texts of the segment at index were released to bound memory. */
  isReleased(index: number): boolean {
    return index < this.releasedBelow;
  }

  /**
   * Asks for one version increment; all requests within one frame give a single one. `index`:
   * the segment whose texts changed, counted against the budget at once.
   */
  changed(index?: number): void {
    if (index !== undefined) this.count(index);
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
    this.counted.length = 0;
    this.countedTotal = 0;
    this.releasedBelow = 0;
    this.dropped = 0;
    this.warned = { released: false, dropped: false };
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
    // Released entries moved with the rest and stay empty; counted afresh, from the first index.
    this.counted.length = 0;
    this.countedTotal = 0;
    this.releasedBelow = 0;
    this.dropped = 0;
    const length = this.segmentCount();
    for (let i = 0; i < length; i++) this.count(i, false);
    if (length > this.maxSegments) this.dropOldest(length - this.maxSegments);
    this.keepWithinBudget();
    this.changed();
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private segmentCount(): number {
    return Math.max(this.transcriptionArray.length, this.interpretationArray.length);
  }

  /**
   * The oldest `count` segments leave both lists, which stay index-aligned; the marks, buffers,
   * keys and counts of the others move down with them. A late event for a dropped segment is a
   * new segment.
   */
  private dropOldest(count: number): void {
    if (!this.warned.dropped) console.warn(`[Transcript] ${this.maxSegments} segments held: the oldest give way to new ones`);
    this.warned.dropped = true;
    this.transcriptionArray.splice(0, count);
    this.interpretationArray.splice(0, count);
    for (const map of [this.translatedContentRef, this.deltaBuffers]) {
      const kept = [...map].filter(([index]) => index >= count);
      map.clear();
      for (const [index, text] of kept) map.set(index - count, text);
    }
    for (const [key, index] of this.segmentKeys) {
      if (index < count) this.segmentKeys.delete(key);
      else this.segmentKeys.set(key, index - count);
    }
    for (const size of this.counted.splice(0, count)) this.countedTotal -= size ?? 0;
    this.releasedBelow = Math.max(0, this.releasedBelow - count);
    this.dropped += count;
  }

  private textsAt(index: number): number {
    return (this.transcriptionArray[index]?.text.length ?? 0) + (this.interpretationArray[index]?.text.length ?? 0)
      + (this.translatedContentRef.get(index)?.length ?? 0) + (this.deltaBuffers.get(index)?.length ?? 0);
  }

  private count(index: number, keep = true): void {
    const size = this.textsAt(index);
    this.countedTotal += size - (this.counted[index] ?? 0);
    this.counted[index] = size;
    if (keep) this.keepWithinBudget();
  }

  /** Releases the oldest segments' texts while the kept ones exceed the budget; the newest stays. */
  private keepWithinBudget(): void {
    const newest = this.segmentCount() - 1;
    if (this.countedTotal <= this.textBudget || this.releasedBelow >= newest) return;
    if (!this.warned.released) console.warn('[Transcript] memory bound reached: the texts of the oldest captions are released');
    this.warned.released = true;
    while (this.countedTotal > this.textBudget && this.releasedBelow < newest) this.release(this.releasedBelow++);
  }

  private release(index: number): void {
    const transcription = this.transcriptionArray[index];
    if (transcription) transcription.text = '';
    const interpretation = this.interpretationArray[index];
    if (interpretation) interpretation.text = '';
    this.translatedContentRef.delete(index);
    this.deltaBuffers.delete(index);
    this.countedTotal -= this.counted[index] ?? 0;
    this.counted[index] = 0;
  }

  private emptyInterpretation(source?: SegmentSource): InterpretationEntry {
    return { role: 'user', text: '', timestamp: this.now(), ...(source ? { source } : {}) };
  }
}
