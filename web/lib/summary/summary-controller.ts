// The summary of the open document: the streamed request and its flags, the document's saved
// results, the chosen template and the page's template list. Plain TypeScript; the views read
// it through `useSummary`.
import type { SummarizeRequest, SummaryTemplate } from '@/lib/api';
import { readSummaryStream, SUMMARY_END_MARKER } from './stream-reader';
import { restSummaryApi, SummaryRequestError, type SavedSummary, type SummaryApi, type TemplateFields } from './summary-api';
import { ignoreError } from '@/lib/errors/ignore-error';

export interface SummaryState {
  text: string;
  /** Request sent, no piece received yet. */
  loading: boolean;
  /** Pieces arriving, end marker not yet seen. */
  summarising: boolean;
  templates: SummaryTemplate[];
  /** null: the default template. */
  selectedTemplateId: string | null;
  savedResults: SavedSummary[];
  /** What could not be had: the saved summaries, or a summary (refused, or an answer that held none). */
  failure: 'saved' | 'generate' | null;
}

export interface GenerateInput {
  /** The transcript texts of the document, in order. */
  transcripts: ReadonlyArray<{ text: string }>;
  /** The output language's name, e.g. "English". */
  outputLang: string;
}

export interface SummaryController {
  get(): SummaryState;
  subscribe(listener: () => void): () => void;
  /** The open document (null: none). A change ends a running stream; its late pieces are dropped. */
  setDocument(docNum: string | null): void;
  /** The summary tab became active. */
  tabOpened(): void;
  generate(input: GenerateInput): Promise<void>;
  chooseTemplate(id: string | null): void;
  loadTemplates(): Promise<void>;
  /** Each answers whether the service accepted the change. */
  createTemplate(fields: TemplateFields): Promise<boolean>;
  updateTemplate(id: string, fields: TemplateFields): Promise<boolean>;
  deleteTemplate(id: string): Promise<boolean>;
  /** Ends a running stream and forgets the document (the views unmount). */
  dispose(): void;
}

const INITIAL: SummaryState = {
  text: '',
  loading: false,
  summarising: false,
  templates: [],
  selectedTemplateId: null,
  savedResults: [],
  failure: null,
};

/** The request's document number: a number when it reads as one, as the service keeps them. */
function requestDocNum(docNum: string): number | undefined {
  return /^\d+$/.test(docNum) ? Number(docNum) : undefined;
}

export function summaryRequest(input: GenerateInput, templateId: string | null, docNum: string | null): SummarizeRequest {
  const request: SummarizeRequest = {
    text: input.transcripts.map((entry) => String(entry.text ?? '').trim()).join('\n'),
    outputLang: input.outputLang,
  };
  if (templateId !== null) request.templateId = templateId;
  const num = docNum === null ? undefined : requestDocNum(docNum);
  if (num !== undefined) request.docNum = num;
  return request;
}

export function createSummaryController(api: SummaryApi = restSummaryApi): SummaryController {
  let state = INITIAL;
  let docNum: string | null = null;
  // Bumped by every new stream and document change: answers of an older one are dropped.
  let attempt = 0;
  let running: AbortController | null = null;
  const listeners = new Set<() => void>();

  const set = (change: Partial<SummaryState>) => {
    state = { ...state, ...change };
    for (const listener of [...listeners]) listener();
  };

  const stopRunning = () => {
    running?.abort();
    running = null;
  };

  async function loadSaved(): Promise<void> {
    if (docNum === null || state.text !== '' || state.loading || state.summarising) return;
    const mine = attempt;
    const requested = state.selectedTemplateId;
    let results: SavedSummary[];
    try {
      results = await api.savedResults(docNum);
    } catch (error) {
      console.error('[Summary] Failed to fetch saved result:', error);
      // A refusal says there is none; a server error or an answer of another shape says nothing.
      const refused = error instanceof SummaryRequestError && error.status !== undefined && error.status < 500;
      if (mine === attempt && !refused) set({ failure: 'saved' });
      return;
    }
    if (mine !== attempt) return;
    if (results.length === 0) {
      if (state.failure === 'saved') set({ failure: null });
      return;
    }
    const shown = (requested !== null ? results.find((r) => r.template_id === requested) : undefined) ?? results[0];
    set({
      savedResults: results,
      failure: null,
      text: shown.summary_text,
      ...(shown.template_id !== null ? { selectedTemplateId: shown.template_id } : {}),
    });
  }

  async function generate(input: GenerateInput): Promise<void> {
    stopRunning();
    const mine = ++attempt;
    const controller = new AbortController();
    running = controller;
    const templateId = state.selectedTemplateId;
    const current = () => mine === attempt;
    set({ loading: true, summarising: false, text: '', failure: null });
    // An answer that gave neither a piece nor the end marker held no summary at all.
    let received = false;
    const end = (error?: unknown) => {
      if (!current()) return;
      if (running === controller) running = null;
      set({ loading: false, summarising: false, ...(!received && state.text === '' ? { failure: 'generate' as const } : {}) });
      if (error !== undefined) console.error('[Summary] Failed to generate summary:', error);
    };
    let response: Response;
    try {
      response = await api.summarize(summaryRequest(input, templateId, docNum), controller.signal);
    } catch (error) {
      return end(error);
    }
    if (!current()) {
      void response.body?.cancel().catch((error) => ignoreError('the body of an answer left unread is dropped either way', error));
      return;
    }
    if (!response.ok || response.body === null) {
      void response.body?.cancel().catch((error) => ignoreError('the body of an answer left unread is dropped either way', error));
      return end(`the service answered ${response.status}`);
    }
    try {
      await readSummaryStream(response.body, (content) => {
        if (!current()) throw new DOMException('a newer summary replaced this one', 'AbortError');
        received = true;
        if (content === SUMMARY_END_MARKER) {
          const saved = state.savedResults.filter((r) => r.template_id !== templateId);
          set({ summarising: false, savedResults: [...saved, { template_id: templateId, summary_text: state.text }] });
        } else {
          set({ loading: false, summarising: true, text: state.text + content });
        }
      });
    } catch (error) {
      return end(error);
    }
    // A body that ends without the end marker ends the summarising too.
    end();
  }

  return {
    get: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setDocument(next) {
      if (next === docNum) return;
      docNum = next;
      attempt++;
      stopRunning();
      if (state.loading || state.summarising || state.failure !== null) set({ loading: false, summarising: false, failure: null });
      void loadSaved();
    },
    tabOpened: () => void loadSaved(),
    generate,
    chooseTemplate(id) {
      const cached = state.savedResults.find((r) => r.template_id === id);
      set({ selectedTemplateId: id, text: cached?.summary_text ?? '', ...(state.failure === 'generate' ? { failure: null } : {}) });
    },
    async loadTemplates() {
      try {
        set({ templates: await api.templates() });
      } catch (error) {
        console.error('[SummaryTemplates] fetch error:', error);
      }
    },
    async createTemplate(fields) {
      try {
        const created = await api.createTemplate(fields);
        set({ templates: [created, ...state.templates] });
        return true;
      } catch (error) {
        console.error('[SummaryTemplates] create error:', error);
        return false;
      }
    },
    async updateTemplate(id, fields) {
      try {
        const updated = await api.updateTemplate(id, fields);
        set({ templates: state.templates.map((t) => (t.id === id ? updated : t)) });
        return true;
      } catch (error) {
        console.error('[SummaryTemplates] update error:', error);
        return false;
      }
    },
    async deleteTemplate(id) {
      try {
        await api.deleteTemplate(id);
        set({ templates: state.templates.filter((t) => t.id !== id) });
        return true;
      } catch (error) {
        console.error('[SummaryTemplates] delete error:', error);
        return false;
      }
    },
    dispose() {
      attempt++;
      stopRunning();
      docNum = null;
      if (state.loading || state.summarising) set({ loading: false, summarising: false });
    },
  };
}
