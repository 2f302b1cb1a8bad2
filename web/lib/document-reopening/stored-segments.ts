// A stored document's segments, rebuilt from the REST service's answers: the stored log (the
// transcript lists as a recording left them) or, without one, the per-segment translation rows.
// The answers are outside input: entries keep only fields of the right type.
import { translationColumnFor } from '@/lib/interpretation/translation-columns';
import type { InterpretationEntry, RestoredSegments, SegmentSource, TranscriptionEntry } from '@/lib/session-events/transcript-model';

type Fields = Record<string, unknown>;

const isObject = (value: unknown): value is Fields => value !== null && typeof value === 'object' && !Array.isArray(value);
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

/** The stored log of an answer {status, data: [{log_data}]}, or null when it holds none. */
export function storedLogOf(answer: unknown): StoredLog | null {
  if (!isObject(answer) || answer.status !== 'success' || !Array.isArray(answer.data) || answer.data.length === 0) return null;
  const first: unknown = answer.data[0];
  const log = isObject(first) && isObject(first.log_data) ? first.log_data : null;
  if (!log) return null;
  const transcription = Array.isArray(log.transcription) ? log.transcription.map(transcriptionEntry) : [];
  const interpretation = Array.isArray(log.interpretation) ? log.interpretation.map(interpretationEntry) : [];
  if (transcription.length === 0 && interpretation.length === 0) return null;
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

/** The segments of the translation rows {translations: [row]}, or null when there is none. */
export function segmentsFromTranslationRows(answer: unknown, languages: RowLanguages): RestoredSegments | null {
  const rows = isObject(answer) && Array.isArray(answer.translations) ? answer.translations : [];
  const outCode = languages.languageCode(languages.outputLang);
  const inCode = languages.languageCode(languages.inputLang);
  const segments: RestoredSegments = { transcription: [], interpretation: [], marks: new Map(), keys: [] };
  for (const raw of rows) {
    if (!isObject(raw) || text(raw.original_text) === '') continue;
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
