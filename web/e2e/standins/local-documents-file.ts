// Keeps the local user's documents (the list, their logs and translation rows) in a private file
// of the local mode's state folder, so that a document recorded in one `scripts/start --local`
// reopens in the next. The file is read only when it is a regular file of ours that nobody else
// can read or write; anything else starts from the sample documents.
import { randomBytes } from 'node:crypto';
import { closeSync, constants, fstatSync, mkdirSync, openSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import type { DocumentLog, SavedLogs, TranslationRow } from './document-logs';
import type { RestStandIn } from './rest-standin';
import type { StandInDocument } from './rest-account';

const LIMIT = 16 * 1024 * 1024;
const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const isDocument = (d: unknown): d is StandInDocument =>
  isObject(d) && typeof d.doc_num === 'number' && typeof d.doc_name === 'string' && typeof d.timestamp === 'string';
const isLog = (l: unknown): l is DocumentLog =>
  isObject(l) && Array.isArray(l.transcription) && Array.isArray(l.interpretation) && typeof l.elapsedTime === 'number';

interface Kept {
  documents: StandInDocument[];
  saved: SavedLogs;
}

function load(file: string): Kept | null {
  let fd: number;
  try {
    fd = openSync(file, constants.O_RDONLY | constants.O_NOFOLLOW);
  } catch {
    return null;
  }
  try {
    const info = fstatSync(fd);
    const ours = typeof process.getuid !== 'function' || info.uid === process.getuid();
    if (!info.isFile() || !ours || (info.mode & 0o077) !== 0 || info.size > LIMIT) return null;
    const kept: unknown = JSON.parse(readFileSync(fd, 'utf8'));
    if (!isObject(kept) || !Array.isArray(kept.documents) || !kept.documents.every(isDocument) || !isObject(kept.logs) || !isObject(kept.rows)) return null;
    const logs = Object.fromEntries(Object.entries(kept.logs).filter(([, log]) => isLog(log))) as Record<string, DocumentLog>;
    const rows = Object.fromEntries(Object.entries(kept.rows).filter(([, list]) => Array.isArray(list))) as Record<string, TranslationRow[]>;
    return { documents: kept.documents, saved: { logs, rows } };
  } catch {
    return null;
  } finally {
    closeSync(fd);
  }
}

function save(file: string, text: string): void {
  mkdirSync(dirname(file), { recursive: true, mode: 0o700 });
  const next = `${file}.${process.pid}.${randomBytes(4).toString('hex')}`;
  writeFileSync(next, text, { mode: 0o600, flag: 'wx' });
  renameSync(next, file);
}

/** Loads what the file keeps into the stand-in and writes every change back; answers the final save. */
export function keepDocumentsIn(file: string, rest: RestStandIn): () => void {
  const kept = load(file);
  if (kept) {
    rest.account.set({ documents: kept.documents });
    rest.logs.restoreSaved(kept.saved);
  }
  const snapshot = () => JSON.stringify({ documents: rest.account.get().documents, ...rest.logs.saved() });
  let last = snapshot();
  const flush = () => {
    const now = snapshot();
    if (now === last) return;
    try {
      save(file, now);
      last = now;
    } catch (error) {
      console.error(`the local documents could not be kept: ${(error as NodeJS.ErrnoException).code ?? 'error'}`);
    }
  };
  const timer = setInterval(flush, 1000);
  timer.unref();
  return () => {
    clearInterval(timer);
    flush();
  };
}
