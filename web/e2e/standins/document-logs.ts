// The REST stand-in's documents as a recording leaves them: each document's log (its transcript
// and interpretation lists, as the page reopens them) and its per-segment translation rows. The
// media-server stand-in reports every session event it sends on a document's sessions, which
// become the log's entries in the order they were sent; each recording (a session of its own)
// appends after what the document held. A document kept as translation rows only stays so: a
// recording into it appends rows. The stop's REST translations land in the log too.
//   GET  /api/log/doc/log?docNum=N           {status: "success", data: [{log_data}]} (data empty without a log)
//   GET  /api/log/doc/translations?docNum=N  {translations: [row]}
//   POST /api/main/translate                 {data: "[local] translation of: {textInput}"}
import type { AccountAnswer } from './rest-account';
import type { RestAnswerer } from './rest-answerer';

export interface LogEntry {
  role: 'user';
  text: string;
  timestamp: string;
  contentIndex?: number;
  source?: 'mic' | 'desktop';
  lang?: string;
  sessionId?: string;
}

export interface DocumentLog {
  transcription: LogEntry[];
  interpretation: LogEntry[];
  elapsedTime: number;
  selectedLang?: string;
  inputLang?: string;
}

export type TranslationRow = Record<string, unknown>;

export interface DocumentLogs {
  /** A text the media server sent on a session of document `docNum` ("7", or "7::desktop" for the computer sound). */
  record(docNum: string, session: string, text: string): void;
  /** The content index a new session of the document starts at: after the source's stored ones (log or rows). */
  nextContentIndex(docNum: string): number;
  setLog(docNum: string, log: DocumentLog): void;
  setRows(docNum: string, rows: TranslationRow[]): void;
  log(docNum: string): DocumentLog | undefined;
  /** Drops a deleted document's log and rows. */
  forget(docNum: string): void;
  /** Every document's log and rows, as kept across restarts of the local mode. */
  saved(): SavedLogs;
  restoreSaved(saved: SavedLogs): void;
  reset(): void;
  answer: RestAnswerer;
}

export interface SavedLogs {
  logs: Record<string, DocumentLog>;
  rows: Record<string, TranslationRow[]>;
}

export const translationOf = (text: string) => `[local] translation of: ${text}`;

interface Recording {
  startedAt: number;
  baseSeconds: number;
  /** content index → log index */
  segments: Map<number, number>;
}

const two = (n: number) => String(n).padStart(2, '0');
const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);

function documentOf(docNum: string): { doc: string; source: 'mic' | 'desktop' } {
  const [doc, kind] = docNum.split('::');
  return { doc, source: kind === 'desktop' ? 'desktop' : 'mic' };
}

export function createDocumentLogs(now: () => number = Date.now): DocumentLogs {
  const logs = new Map<string, DocumentLog>();
  const rows = new Map<string, TranslationRow[]>();
  const recordings = new Map<string, Recording>();

  const logOf = (doc: string): DocumentLog => {
    let log = logs.get(doc);
    if (!log) logs.set(doc, (log = { transcription: [], interpretation: [], elapsedTime: 0 }));
    return log;
  };

  function recordingOf(session: string, log: DocumentLog): Recording {
    let recording = recordings.get(session);
    if (!recording) recordings.set(session, (recording = { startedAt: now(), baseSeconds: log.elapsedTime, segments: new Map() }));
    return recording;
  }

  function entryIndex(log: DocumentLog, recording: Recording, source: 'mic' | 'desktop', contentIndex: number, stamp: string): number {
    const known = recording.segments.get(contentIndex);
    if (known !== undefined) return known;
    const index = log.transcription.length;
    log.transcription.push({ role: 'user', text: '', timestamp: stamp, contentIndex, source });
    log.interpretation.push({ role: 'user', text: '', timestamp: stamp, contentIndex, source });
    recording.segments.set(contentIndex, index);
    return index;
  }

  const translated = new Set<LogEntry>();

  /** The row of a segment, by session and content index; a new one goes after the document's rows. */
  function rowOf(list: TranslationRow[], recording: Recording, docNum: string, contentIndex: number, stamp: string): TranslationRow {
    const known = recording.segments.get(contentIndex);
    if (known !== undefined) return list[known];
    recording.segments.set(contentIndex, list.length);
    const row: TranslationRow = { doc_num: docNum, segment_index: contentIndex, original_text: '', timestamp: stamp };
    list.push(row);
    return row;
  }

  // The server's own column naming: "zh-TW" has a column of its own, other regions share the language's.
  const columnOf = (code: string) => (code === 'zh-TW' ? 'zh_tw_translation' : `${code.split('-')[0]}_translation`);

  function recordRow(list: TranslationRow[], docNum: string, recording: Recording, event: Record<string, unknown>, stamp: string): void {
    const history = event.type === 'response.user_transcript.done' ? event.chat_history : null;
    if (Array.isArray(history)) {
      const item: unknown = history[history.length - 1];
      const content = isObject(item) && Array.isArray(item.content) ? item.content[0] : undefined;
      if (!isObject(item) || typeof item.contentIndex !== 'number' || !isObject(content) || typeof content.text !== 'string') return;
      rowOf(list, recording, docNum, item.contentIndex, stamp).original_text = content.text;
      return;
    }
    if (event.type === 'response.audio_transcript.done' && typeof event.content_index === 'number' && typeof event.transcript === 'string' && event.transcript !== '') {
      rowOf(list, recording, docNum, event.content_index, stamp)[columnOf(typeof event.translation_target === 'string' ? event.translation_target : 'en')] = event.transcript;
    }
  }

  function record(docNum: string, session: string, text: string): void {
    let event: unknown;
    try {
      event = JSON.parse(text);
    } catch {
      return;
    }
    if (!isObject(event)) return;
    const { doc, source } = documentOf(docNum);
    const keptRows = !logs.has(doc) ? rows.get(doc) : undefined;
    if (keptRows && keptRows.length > 0) {
      const recording = recordingOf(session, { transcription: [], interpretation: [], elapsedTime: 0 });
      const seconds = Math.floor((now() - recording.startedAt) / 1000);
      recordRow(keptRows, docNum, recording, event, `${two(Math.floor(seconds / 60))} : ${two(seconds % 60)}`);
      return;
    }
    const log = logOf(doc);
    const recording = recordingOf(session, log);
    const seconds = recording.baseSeconds + Math.floor((now() - recording.startedAt) / 1000);
    log.elapsedTime = Math.max(log.elapsedTime, seconds);
    const stamp = `${two(Math.floor(seconds / 60))} : ${two(seconds % 60)}`;
    const history = event.type === 'response.user_transcript.done' ? event.chat_history : event.type === 'response.inter_transcript.done' ? event.inter_history : null;
    if (Array.isArray(history)) {
      const item: unknown = history[event.type === 'response.user_transcript.done' ? history.length - 1 : history.length - 2];
      const content = isObject(item) && Array.isArray(item.content) ? item.content[0] : undefined;
      if (!isObject(item) || typeof item.contentIndex !== 'number' || !isObject(content) || typeof content.text !== 'string') return;
      const i = entryIndex(log, recording, source, item.contentIndex, stamp);
      log.transcription[i].text = content.text;
      // Until its translation comes, the interpretation shows the original, as on the page.
      if (!translated.has(log.interpretation[i])) log.interpretation[i].text = content.text;
      return;
    }
    if (event.type === 'response.audio_transcript.done' && typeof event.content_index === 'number' && typeof event.transcript === 'string' && event.transcript !== '') {
      const i = entryIndex(log, recording, source, event.content_index, stamp);
      log.interpretation[i].text = event.transcript;
      if (typeof event.translation_target === 'string') log.interpretation[i].lang = event.translation_target;
      translated.add(log.interpretation[i]);
    }
  }

  /** The stop's translation of segment `index`: found there, or as the last segment that ends with the text sent. */
  function translate(body: Record<string, unknown>): AccountAnswer {
    const textInput = body.textInput;
    if (typeof textInput !== 'string' || textInput === '') return { status: 400, body: { message: 'textInput is required' } };
    const translation = translationOf(textInput);
    const log = typeof body.docNum === 'string' || typeof body.docNum === 'number' ? logs.get(String(body.docNum)) : undefined;
    if (log) {
      const fits = (i: number) => log.transcription[i]?.text.trim().endsWith(textInput.trim());
      let i = typeof body.index === 'number' && fits(body.index) ? body.index : -1;
      for (let j = log.transcription.length - 1; i < 0 && j >= 0; j--) if (fits(j)) i = j;
      if (i >= 0) {
        const whole = log.transcription[i].text.trim() === textInput.trim();
        const entry = log.interpretation[i];
        entry.text = whole ? translation : entry.text + translation;
        translated.add(entry);
      }
      if (typeof body.outputLang === 'string') log.selectedLang = body.outputLang;
      if (typeof body.inputLang === 'string') log.inputLang = body.inputLang;
    }
    return { status: 200, body: { data: translation } };
  }

  const answer: RestAnswerer = ({ method, url, body }) => {
    const [path, search = ''] = url.split('?', 2);
    const docNum = new URLSearchParams(search).get('docNum') ?? '';
    if (method === 'GET' && path === '/api/log/doc/log') {
      const log = logs.get(docNum);
      return { status: 200, body: { status: 'success', data: log && log.transcription.length > 0 ? [{ log_data: structuredClone(log) }] : [] } };
    }
    if (method === 'GET' && path === '/api/log/doc/translations') return { status: 200, body: { translations: structuredClone(rows.get(docNum) ?? []) } };
    if (method === 'POST' && path === '/api/main/translate') {
      let request: unknown;
      try {
        request = JSON.parse(body);
      } catch {
        request = null;
      }
      return isObject(request) ? translate(request) : { status: 400, body: { message: 'a JSON body is required' } };
    }
    return undefined;
  };

  return {
    record,
    nextContentIndex(docNum) {
      const { doc, source } = documentOf(docNum);
      const stored = logs.get(doc)?.transcription.filter((e) => e.source === source && typeof e.contentIndex === 'number') ?? [];
      const fromLog = stored.reduce((next, e) => Math.max(next, (e.contentIndex as number) + 1), 0);
      const ofSource = (rows.get(doc) ?? []).filter((r) => (String(r.doc_num) === doc) === (source === 'mic') && typeof r.segment_index === 'number');
      return ofSource.reduce((next, r) => Math.max(next, (r.segment_index as number) + 1), fromLog);
    },
    setLog: (docNum, log) => void logs.set(docNum, structuredClone(log)),
    setRows: (docNum, list) => void rows.set(docNum, structuredClone(list)),
    log: (docNum) => structuredClone(logs.get(docNum)),
    forget(docNum) {
      logs.delete(docNum);
      rows.delete(docNum);
    },
    saved: () => structuredClone({ logs: Object.fromEntries(logs), rows: Object.fromEntries(rows) }),
    restoreSaved(saved) {
      for (const [docNum, log] of Object.entries(saved.logs)) logs.set(docNum, structuredClone(log));
      for (const [docNum, list] of Object.entries(saved.rows)) rows.set(docNum, structuredClone(list));
    },
    reset() {
      logs.clear();
      rows.clear();
      recordings.clear();
      translated.clear();
    },
    answer,
  };
}
