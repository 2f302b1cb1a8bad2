// The REST stand-in's own answers for one signed-in account's credits, documents, titles and
// glossaries, used for these paths whenever no script matches: a Start charges real minutes
// from a balance, creates numbered documents and renames them. Tests set the account up in
// process or through "/__control/account" and read it back there.
export interface StandInDocument {
  doc_num: number;
  doc_name: string;
  timestamp: string;
}

export interface StandInMaterial {
  id: number | string;
  status: string;
  glossary: string[] | null;
  [field: string]: unknown;
}

export interface AccountState {
  minLeft: number;
  totalCredits: number;
  documents: StandInDocument[];
  /** The title that "/api/main/generate-title" answers. */
  generatedTitle: string;
  materials: StandInMaterial[];
  /** Glossary per affiliation name. */
  glossaries: Record<string, string[]>;
}

export type AccountAnswer = { status: number; body?: unknown };

export interface StandInAccount {
  get(): AccountState;
  set(change: Partial<AccountState>): void;
  reset(): void;
  /** The answer for a request, or undefined when the path is not one of the account's. */
  answer(method: string, url: string, body: string): AccountAnswer | undefined;
}

const initial = (): AccountState => ({
  minLeft: 600,
  totalCredits: 600,
  documents: [],
  generatedTitle: 'Generated title',
  materials: [],
  glossaries: {},
});

function parsed(body: string): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(body);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

const GLOSSARY_PATH = /^\/api\/public\/affiliations\/([^/]+)\/glossary$/;

export function createStandInAccount(): StandInAccount {
  let state = initial();
  const bad = (message: string): AccountAnswer => ({ status: 400, body: { message } });

  function answer(method: string, url: string, body: string): AccountAnswer | undefined {
    const path = url.split('?', 1)[0];
    const route = `${method} ${path}`;
    if (route === 'GET /api/user/credit') return { status: 200, body: { minLeft: state.minLeft, totalCredits: state.totalCredits } };
    if (route === 'POST /api/user/credit/decrease') {
      const request = parsed(body);
      if (request?.elapsedMinute !== 1) return bad('elapsedMinute must be 1');
      state.minLeft = Math.max(0, state.minLeft - 1);
      return { status: 200, body: { minLeft: state.minLeft } };
    }
    if (route === 'GET /api/log/doc') return { status: 200, body: { data: state.documents } };
    if (route === 'POST /api/log/doc') {
      const docName = parsed(body)?.docName;
      if (typeof docName !== 'string' || docName === '') return bad('docName is required');
      const doc_num = state.documents.reduce((n, d) => Math.max(n, d.doc_num), 0) + 1;
      state.documents.push({ doc_num, doc_name: docName, timestamp: new Date().toISOString() });
      return { status: 200, body: { data: { doc_num } } };
    }
    if (route === 'POST /api/log/doc/log') {
      const request = parsed(body);
      const doc = state.documents.find((d) => String(d.doc_num) === String(request?.docNum));
      if (!doc) return { status: 404, body: { message: 'no such document' } };
      if (typeof request?.transcriptionTitle !== 'string') return bad('transcriptionTitle is required');
      doc.doc_name = request.transcriptionTitle;
      return { status: 200, body: { status: 'success' } };
    }
    if (route === 'POST /api/main/generate-title') {
      const request = parsed(body);
      if (typeof request?.text !== 'string' || typeof request.outputLang !== 'string') return bad('text and outputLang are required');
      return { status: 200, body: { data: { title: state.generatedTitle } } };
    }
    if (route === 'GET /api/materials') return { status: 200, body: { data: state.materials } };
    const glossary = method === 'GET' ? GLOSSARY_PATH.exec(path) : null;
    if (glossary) {
      let affiliation: string;
      try {
        affiliation = decodeURIComponent(glossary[1]);
      } catch {
        return bad('malformed affiliation');
      }
      return { status: 200, body: { glossary: state.glossaries[affiliation] ?? [] } };
    }
    return undefined;
  }

  return {
    get: () => structuredClone(state),
    set(change) {
      state = { ...state, ...structuredClone(change) };
    },
    reset() {
      state = initial();
    },
    answer,
  };
}
