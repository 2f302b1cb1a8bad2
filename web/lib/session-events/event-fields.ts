// Field readers for session events from the backend. Each answers the field's value, `absent`,
// or throws `MalformedEvent` for a field of the wrong type or an oversized text, so an event
// that is not what it claims to be changes nothing.

/** Longer texts than a spoken segment can plausibly hold are refused. */
export const MAX_SEGMENT_TEXT = 20000;
const MAX_CODE_TEXT = 64;

export class MalformedEvent extends Error {}

export const absent = Symbol('absent');
export type Absent = typeof absent;

export type EventObject = Record<string, unknown>;

export function isObject(value: unknown): value is EventObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function missing(value: unknown): boolean {
  return value === undefined || value === null;
}

function boundedText(value: unknown, limit: number, name: string): string {
  if (typeof value !== 'string') throw new MalformedEvent(`${name} is not a text`);
  if (value.length > limit) throw new MalformedEvent(`${name} is too long`);
  return value;
}

export function segmentText(event: EventObject, name: string): string | Absent {
  return missing(event[name]) ? absent : boundedText(event[name], MAX_SEGMENT_TEXT, name);
}

export function languageCode(event: EventObject, name: string): string | Absent {
  return missing(event[name]) ? absent : boundedText(event[name], MAX_CODE_TEXT, name);
}

function nonNegativeInteger(value: unknown, name: string): number {
  if (typeof value !== 'number' || !Number.isSafeInteger(value) || value < 0) throw new MalformedEvent(`${name} is not an index`);
  return value;
}

export function contentIndex(event: EventObject, name = 'content_index'): number | Absent {
  return missing(event[name]) ? absent : nonNegativeInteger(event[name], name);
}

/** `speaker_num`: a speaker from 0, or null/absent for none. */
export function speakerNumber(event: EventObject): number | Absent {
  return missing(event.speaker_num) ? absent : nonNegativeInteger(event.speaker_num, 'speaker_num');
}

/** A level 0..1; other numbers are held to the range. */
export function level(event: EventObject, name: string): number | Absent {
  const value = event[name];
  if (missing(value)) return absent;
  if (typeof value !== 'number' || !Number.isFinite(value)) throw new MalformedEvent(`${name} is not a level`);
  return Math.min(1, Math.max(0, value));
}

export interface HistoryItem {
  contentIndex: number;
  text: string;
}

/** The history item `fromEnd` places before the end (1 = last), with its first content text. */
export function historyItem(event: EventObject, name: string, fromEnd: number): HistoryItem {
  const list = event[name];
  if (!Array.isArray(list)) throw new MalformedEvent(`${name} is not a list`);
  if (list.length < fromEnd) throw new MalformedEvent(`${name} has fewer than ${fromEnd} items`);
  const item: unknown = list[list.length - fromEnd];
  if (!isObject(item) || !Array.isArray(item.content) || !isObject(item.content[0])) {
    throw new MalformedEvent(`${name} item has no content`);
  }
  const index = item.contentIndex;
  if (missing(index)) throw new MalformedEvent(`${name} item has no contentIndex`);
  return {
    contentIndex: nonNegativeInteger(index, 'contentIndex'),
    text: boundedText(item.content[0].text, MAX_SEGMENT_TEXT, 'content text'),
  };
}
