// What the live-share viewer holds of a shared session: the lines by segment index, their
// translations per language code and the pending (interim) line, filled from the stored rows and
// then by the broadcast events. Every payload is outside input: a field of the wrong type leaves
// the model as it was.
import { TRANSLATION_COLUMNS } from '@/lib/interpretation/translation-columns';

export type TranslationSet = Record<string, string>;

export interface ViewerLine {
  text: string;
  timestamp: string;
}

export interface ViewerModel {
  /** By segment index; gaps are allowed. */
  lines: Readonly<Record<number, ViewerLine>>;
  translations: Readonly<Record<number, TranslationSet>>;
  pending: { segmentIndex: number; text: string } | null;
}

export const EMPTY_VIEWER_MODEL: ViewerModel = { lines: {}, translations: {}, pending: null };

export const SHARE_EVENTS = [
  'interim_transcript',
  'new_original',
  'single_translation_update',
  'all_translations_complete',
  'translation_update',
  'new_translation',
] as const;

export type ShareEvent = (typeof SHARE_EVENTS)[number];

// A segment index far beyond any session is not a line: it would only make the list sparse.
const MAX_SEGMENT_INDEX = 1_000_000;

function segmentIndexOf(value: unknown): number | null {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= MAX_SEGMENT_INDEX ? value : null;
}

const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

function translationSetOf(value: unknown): TranslationSet | null {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const set: TranslationSet = {};
  for (const [code, text] of Object.entries(value as Record<string, unknown>)) {
    if (typeof text === 'string') set[code] = text;
  }
  return set;
}

/** The segment indices that have a line, in order. */
export function lineIndices(model: ViewerModel): number[] {
  return Object.keys(model.lines).map(Number).sort((a, b) => a - b);
}

/** The model after one broadcast event; an unknown event or a malformed payload changes nothing. */
export function applyShareEvent(model: ViewerModel, event: string, payload: unknown): ViewerModel {
  const p = (payload !== null && typeof payload === 'object' ? payload : {}) as Record<string, unknown>;
  const index = segmentIndexOf(p.segmentIndex);
  if (index === null) return model;
  const withLine = (m: ViewerModel): ViewerModel => ({
    ...m,
    lines: { ...m.lines, [index]: { text: textOf(p.originalText), timestamp: textOf(p.timestamp) } },
  });
  const withTranslations = (m: ViewerModel, set: TranslationSet): ViewerModel => ({
    ...m,
    translations: { ...m.translations, [index]: set },
  });
  switch (event) {
    case 'interim_transcript':
      if (typeof p.interimText !== 'string') return model;
      return { ...model, pending: { segmentIndex: index, text: p.interimText } };
    case 'new_original': {
      if (typeof p.originalText !== 'string') return model;
      const next = withLine({ ...model, pending: null });
      return withTranslations(next, model.translations[index] ?? {});
    }
    case 'single_translation_update': {
      if (typeof p.language !== 'string' || typeof p.translatedText !== 'string') return model;
      return withTranslations(model, { ...model.translations[index], [p.language]: p.translatedText });
    }
    case 'all_translations_complete':
    case 'translation_update': {
      const set = translationSetOf(p.translations);
      return set ? withTranslations(model, set) : model;
    }
    case 'new_translation': {
      const set = translationSetOf(p.translations);
      if (typeof p.originalText !== 'string' || !set) return model;
      return withTranslations(withLine(model), set);
    }
    default:
      return model;
  }
}

export type StoredRow = Record<string, unknown>;

/** The model of the stored rows of one session (the pending line stays as it is). */
export function applyStoredRows(model: ViewerModel, rows: readonly StoredRow[]): ViewerModel {
  const lines = { ...model.lines };
  const translations = { ...model.translations };
  for (const row of rows) {
    const index = segmentIndexOf(row.segment_index);
    if (index === null) continue;
    lines[index] = { text: textOf(row.original_text), timestamp: textOf(row.timestamp) };
    const set: TranslationSet = {};
    for (const [code, column] of Object.entries(TRANSLATION_COLUMNS)) set[code] = textOf(row[column]);
    translations[index] = set;
  }
  return { ...model, lines, translations };
}

export function translationIn(model: ViewerModel, index: number, code: string): string {
  const set = model.translations[index];
  return set && Object.hasOwn(set, code) ? set[code] : '';
}
