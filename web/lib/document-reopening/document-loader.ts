// Opening a document: the transcript model is emptied and refilled from the document's stored
// log, or without one from its translation rows; the document list gives its title. The
// auto-start does not wait for this, so a recording may already add segments while it loads:
// those stay, behind the restored ones. Answers for a document no longer open change nothing.
// While the stored segments are not in, the store says so (`documentLoad`): an empty page then is
// not an empty document, and a recording started into it could overwrite what it holds. An
// answer of another shape (HTML from a proxy, a list that is no list) or a document list that
// cannot be read (no title, no start time) leaves the document not loaded, and the page says so.
import { apiPaths, readJson, restCall, type DocumentEntry } from '@/lib/api';
import { documentListOf } from '@/lib/document-history/document-list';
import { isInterpretationLanguage } from '@/lib/interpretation/languages';
import type { SessionStore } from '@/lib/session/session-store';
import type { RestoredSegments, TranscriptModel } from '@/lib/session-events/transcript-model';
import { segmentsFromTranslationRows, storedLogOf } from './stored-segments';

export interface DocumentLoaderDeps {
  model: TranscriptModel;
  store: SessionStore;
  languageCode(name: string): string | undefined;
  /** The document list, for the open document's title and start time. */
  onDocumentList(entries: DocumentEntry[]): void;
}

export interface DocumentLoader {
  /** Every change of the open document number, and at mount. */
  open(docNum: string | null): Promise<void>;
}

export function createDocumentLoader(deps: DocumentLoaderDeps): DocumentLoader {
  const { model, store } = deps;
  let generation = 0;

  function restore(segments: RestoredSegments): void {
    model.restore(segments);
    store.set({ isTranscriptVisible: true });
  }

  /** Whether the list was read; a failed read keeps the list shown before. */
  async function loadDocumentList(docNum: string | null, isOpen: () => boolean): Promise<boolean> {
    try {
      const response = await restCall(apiPaths.log.doc);
      if (!response.ok) {
        console.error('docList error', response.status);
        return false;
      }
      const entries = documentListOf(await readJson(response), docNum);
      if (entries === null) {
        console.error('docList error', new Error('the document list answered no list'));
        return false;
      }
      if (isOpen()) deps.onDocumentList(entries);
      return true;
    } catch (error) {
      console.error('docList error', error);
      return false;
    }
  }

  /** Whether the stored log gave the document its segments, or could not be read. */
  async function loadStoredLog(docNum: string, isOpen: () => boolean): Promise<'loaded' | 'none' | 'failed'> {
    try {
      const response = await restCall(apiPaths.log.docLogOf(docNum));
      // A refusal says there is no log; a server error or an unreadable answer says nothing.
      if (!response.ok) return response.status >= 500 ? 'failed' : 'none';
      const answer = await readJson(response);
      if (answer === null) return 'failed';
      const log = storedLogOf(answer);
      if (!log || !isOpen()) return 'none';
      restore(log.segments);
      // Time recorded while the log loaded continues from the stored time.
      if (log.elapsedTime > 0) store.set({ elapsedSeconds: log.elapsedTime + store.get().elapsedSeconds });
      // A recording's languages are those it subscribed with; names outside the table are dropped.
      const languages = {
        ...(isInterpretationLanguage(log.selectedLang) ? { outputLang: log.selectedLang } : {}),
        ...(isInterpretationLanguage(log.inputLang) ? { inputLang: log.inputLang } : {}),
      };
      if (Object.keys(languages).length > 0 && store.get().phase === 'idle') store.actions.updateSettings(languages);
      return 'loaded';
    } catch (error) {
      console.error('MongoDB 로그 데이터 가져오기 중 오류:', error);
      return 'failed';
    }
  }

  /** Whether the translation rows gave the document its segments, or could not be read. */
  async function loadTranslationRows(docNum: string, isOpen: () => boolean): Promise<'loaded' | 'none' | 'failed'> {
    try {
      const response = await restCall(apiPaths.log.translationsOf(docNum));
      if (!response.ok) {
        console.error('[Supabase Fallback] Exception:', new Error(`translation rows answered ${response.status}`));
        return response.status >= 500 ? 'failed' : 'none';
      }
      const answer = await readJson(response);
      if (answer === null) throw new Error('translation rows answered no JSON');
      if (!isOpen()) return 'none';
      const { inputLang, outputLang } = store.get().settings;
      const segments = segmentsFromTranslationRows(answer, { docNum, inputLang, outputLang, languageCode: deps.languageCode });
      if (!segments) return 'none';
      restore(segments);
      return 'loaded';
    } catch (error) {
      console.error('[Supabase Fallback] Exception:', error);
      return 'failed';
    }
  }

  /** Failed: neither answer gave segments and one of them could not be read. */
  async function loadSegments(docNum: string, isOpen: () => boolean): Promise<boolean> {
    const log = await loadStoredLog(docNum, isOpen);
    if (log === 'loaded' || !isOpen()) return true;
    const rows = await loadTranslationRows(docNum, isOpen);
    return rows === 'loaded' || (log !== 'failed' && rows !== 'failed');
  }

  return {
    async open(docNum) {
      const mine = ++generation;
      const isOpen = () => mine === generation;
      model.reset();
      store.set({ isTranscriptVisible: false });
      const open = docNum !== null && docNum !== '' ? docNum : null;
      const list = loadDocumentList(open, isOpen);
      if (open !== null) {
        store.set({ documentLoad: 'loading' });
        const [loaded, listed] = await Promise.all([loadSegments(open, isOpen), list]);
        if (isOpen()) store.set({ documentLoad: loaded && listed ? 'none' : 'failed' });
      } else {
        store.set({ documentLoad: 'none' });
        await list;
      }
    },
  };
}
