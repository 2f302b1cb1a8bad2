// A stored document's segments, rebuilt from the REST service's answers: the stored log (the
// transcript lists as a recording left them) or, without one, the per-segment translation rows.
// The answers are outside input: entries keep only fields of the right type, an answer whose
// lists are not lists is refused (MalformedStoredAnswer), and one answer gives at most the
// transcript's own bound of segments, the newest (the oldest give way, as in the transcript).
import { translationColumnFor } from '@/lib/interpretation/translation-columns';
import {
  MAX_TRANSCRIPT_SEGMENTS, type InterpretationEntry, type RestoredSegments, type SegmentSource, type TranscriptionEntry,
} from '@/lib/session-events/transcript-model';

/** An answer that is not of the stored log's or the translation rows' shape. */
export class MalformedStoredAnswer extends Error {
  constructor(what: string) {
    super(`the ${what} answer is not of its shape`);
    this.name = 'MalformedStoredAnswer';
  }
}

type Fields = Record<string, unknown>;

const isObject = (value: unknown): value is Fields => value !== null && typeof value === 'object' && !Array.isArray(value);
const absent = (value: unknown) => value === undefined || value === null;

/** A list field: absent is none, anything but a list refuses the answer. */
function listField(value: unknown, what: string): unknown[] {
  if (absent(value)) return [];
  if (!Array.isArray(value)) throw new MalformedStoredAnswer(what);
  return value;
}

function warnDropped(what: string, kept: number, all: number): void {
  console.warn(`[Document] the ${what} holds ${all} segments: the newest ${kept} are shown`);
}
const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const isIndex = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value >= 0;
const sourceOf = (value: unknown): SegmentSource | undefined => (value === 'mic' || value === 'desktop' ? value : undefined);
/** A stamp as entries carry it: text as it is, a number as its digits. */
const stamp = (value: unknown): string => (typeof value === 'number' && Number.isFinite(value) ? String(value) : text(value));

function transcriptionEntry(raw: unknown): TranscriptionEntry {
  const e = isObject(raw) ? raw : {};
  const entry: TranscriptionEntry = { role: 'user', text: text(e.text), timestamp: stamp(e.timestamp) };
  if (typeof e.sessionId === 'string') entry.sessionId = e.sessionId;
  if (isIndex(e.contentIndex)) entry.contentIndex = e.contentIndex;
  const source = sourceOf(e.source);
  if (source) entry.source = source;
  if (typeof e.lang === 'string' && e.lang !== '') entry.lang = e.lang;
  if (isIndex(e.speakerNum)) entry.speakerNum = e.speakerNum;
  return entry;
}

function interpretationEntry(raw: unknown): InterpretationEntry {
  const e = isObject(raw) ? raw : {};
  const entry: InterpretationEntry = { role: 'user', text: text(e.text), timestamp: stamp(e.timestamp) };
  const source = sourceOf(e.source);
  if (source) entry.source = source;
  if (typeof e.lang === 'string' && e.lang !== '') entry.lang = e.lang;
  if (isIndex(e.contentIndex)) entry.contentIndex = e.contentIndex;
  return entry;
}

export interface StoredLog {
  segments: RestoredSegments;
  /** Seconds; 0 when none. */
  elapsedTime: number;
  selectedLang?: string;
  inputLang?: string;
}

/**
 * The stored log of an answer {status, data: [{log_data}]}, or null when it holds none; throws
 * MalformedStoredAnswer for an answer of another shape. `maxSegments`: default the transcript's.
 */
export function storedLogOf(answer: unknown, maxSegments = MAX_TRANSCRIPT_SEGMENTS): StoredLog | null {
  if (!isObject(answer)) throw new MalformedStoredAnswer('stored log');
  if (answer.status !== 'success') return null;
  const data = listField(answer.data, 'stored log');
  if (data.length === 0) return null;
  const first: unknown = data[0];
  if (!isObject(first)) throw new MalformedStoredAnswer('stored log');
  if (absent(first.log_data)) return null;
  if (!isObject(first.log_data)) throw new MalformedStoredAnswer('stored log');
  const log = first.log_data;
  const storedT = listField(log.transcription, 'stored log');
  const storedI = listField(log.interpretation, 'stored log');
  if (storedT.length === 0 && storedI.length === 0) return null;
  // Both lists lose the same oldest indexes, so that they stay aligned.
  const all = Math.max(storedT.length, storedI.length);
  const from = Math.max(0, all - maxSegments);
  if (from > 0) warnDropped('stored log', all - from, all);
  const transcription = storedT.slice(from).map(transcriptionEntry);
  const interpretation = storedI.slice(from).map(interpretationEntry);
  const marks = new Map<number, string>();
  const keys: RestoredSegments['keys'] = [];
  transcription.forEach((entry, index) => {
    if (entry.contentIndex !== undefined) {
      keys.push({ source: entry.source ?? 'mic', contentIndex: entry.contentIndex, index, ...(entry.sessionId ? { sessionId: entry.sessionId } : {}) });
    }
    const translated = interpretation[index];
    if (translated && entry.text !== translated.text) marks.set(index, entry.text);
  });
  const elapsed = typeof log.elapsedTime === 'number' && Number.isFinite(log.elapsedTime) && log.elapsedTime > 0 ? Math.floor(log.elapsedTime) : 0;
  return {
    segments: { transcription, interpretation, marks, keys },
    elapsedTime: elapsed,
    ...(typeof log.selectedLang === 'string' ? { selectedLang: log.selectedLang } : {}),
    ...(typeof log.inputLang === 'string' ? { inputLang: log.inputLang } : {}),
  };
}

export interface RowLanguages {
  /** The open document number: rows of another number are the computer sound's. */
  docNum: string;
  inputLang: string;
  outputLang: string;
  languageCode(name: string): string | undefined;
}

/**
 * The segments of the translation rows {translations: [row]}, or null when there is none; throws
 * MalformedStoredAnswer for an answer of another shape. `maxSegments`: default the transcript's.
 */
export function segmentsFromTranslationRows(answer: unknown, languages: RowLanguages, maxSegments = MAX_TRANSCRIPT_SEGMENTS): RestoredSegments | null {
  if (!isObject(answer)) throw new MalformedStoredAnswer('translation rows');
  const withText = listField(answer.translations, 'translation rows').filter((raw): raw is Fields => isObject(raw) && text(raw.original_text) !== '');
  const from = Math.max(0, withText.length - maxSegments);
  if (from > 0) warnDropped('translation rows', withText.length - from, withText.length);
  const rows = withText.slice(from);
  const outCode = languages.languageCode(languages.outputLang);
  const inCode = languages.languageCode(languages.inputLang);
  const segments: RestoredSegments = { transcription: [], interpretation: [], marks: new Map(), keys: [] };
  for (const raw of rows) {
    const original = text(raw.original_text);
    const index = segments.transcription.length;
    const source: SegmentSource = String(raw.doc_num) === languages.docNum ? 'mic' : 'desktop';
    const timestamp = stamp(raw.timestamp);
    const originalLang = text(raw.original_lang);
    const contentIndex = isIndex(raw.segment_index) ? raw.segment_index : undefined;
    const transcription: TranscriptionEntry = { role: 'user', text: original, timestamp, source, lang: originalLang || languages.inputLang };
    if (contentIndex !== undefined) {
      transcription.contentIndex = contentIndex;
      segments.keys.push({ source, contentIndex, index });
    }
    if (isIndex(raw.speaker_num)) transcription.speakerNum = raw.speaker_num;
    let translated: string;
    let lang: string;
    if (text(raw.user_translation) !== '' && text(raw.user_translation_lang) !== '') {
      translated = text(raw.user_translation);
      lang = text(raw.user_translation_lang);
    } else {
      // A row spoken in the output language was translated the other way (a two-way conversation).
      const target = originalLang !== '' && originalLang === outCode ? inCode : outCode;
      lang = target === inCode ? languages.inputLang : languages.outputLang;
      translated = text(raw[translationColumnFor(target)]);
    }
    const interpretation: InterpretationEntry = { role: 'user', text: translated, timestamp, lang, source };
    if (contentIndex !== undefined) interpretation.contentIndex = contentIndex;
    segments.transcription.push(transcription);
    segments.interpretation.push(interpretation);
    if (translated !== '' && translated !== original) segments.marks.set(index, original);
  }
  return segments.transcription.length > 0 ? segments : null;
}
