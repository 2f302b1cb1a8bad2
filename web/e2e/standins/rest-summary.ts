// The REST stand-in's summaries for its one account: the streamed summarise answer, the
// finished summaries kept per document and template, and the account's templates. Unless a test
// scripts the stream, the summary is a deterministic text made from the request's transcript,
// one dash line per transcript line, each sent as a block of its own after a short pause; a
// stream that reaches its end marker for a document is kept as that document's result.
// Tests script it in process or through "/__control/summaries":
//   POST {templates?, results?: {docNum: [{template_id, summary_text}]}, stream?: SummaryStreamScript}
//   GET  → the state
import type { IncomingMessage, ServerResponse } from 'node:http';
import { corsHeaders } from './http-helpers';

/** How the next summarise answers go out (until changed or reset). */
export interface SummaryStreamScript {
  /** Anything but 200 answers `{message}` with this status and no stream. */
  status?: number;
  /** The `content` values sent; by default made from the transcript. */
  pieces?: string[];
  /** Whether the end marker follows the pieces (default true). */
  end?: boolean;
  /** The whole body exactly as sent, in place of pieces and end marker. */
  raw?: string;
  /** Byte offsets at which the body is cut into network chunks; by default one chunk per block. */
  cuts?: number[];
  /** Pause before every chunk but the first (default 40 ms). */
  delayMs?: number;
  /** The connection is cut after this many chunks. */
  breakAfter?: number;
}

export interface StandInTemplate {
  id: string;
  name: string;
  prompt_template: string;
  is_default: boolean;
  created_at: string;
}

export interface StandInSavedSummary {
  template_id: string | null;
  summary_text: string;
}

export interface SummaryState {
  templates: StandInTemplate[];
  results: Record<string, StandInSavedSummary[]>;
  stream: SummaryStreamScript;
}

export interface SummaryStandIn {
  get(): SummaryState;
  set(change: Partial<SummaryState>): void;
  reset(): void;
  /** The control operation's status and body ("/__control/summaries"); throws on a malformed change. */
  control(method: string, body: string): [number, unknown];
  /** Answers a summary path and answers true; false for every other path. */
  serve(method: string, url: string, body: string, req: IncomingMessage, res: ServerResponse): Promise<boolean>;
}

const initial = (): SummaryState => ({ templates: [], results: {}, stream: {} });
const DEFAULT_DELAY_MS = 40;
const TEMPLATE_PATH = /^\/api\/summary-templates\/([^/]+)$/;

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function parsed(body: string): Record<string, unknown> | undefined {
  try {
    const value: unknown = JSON.parse(body);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
  } catch {
    return undefined;
  }
}

/** The stand-in's summary of a transcript: one dash line per non-empty line, in the template's name. */
export function standInSummaryPieces(text: string, templateName?: string): string[] {
  const label = templateName ? `[${templateName}]` : '[summary]';
  const lines = text.split('\n').map((line) => line.trim()).filter((line) => line !== '');
  if (lines.length === 0) return [`- ${label} nothing was said`];
  return lines.map((line, i) => `${i === 0 ? '' : '\n'}- ${label} ${line}`);
}

export const summaryBlock = (content: string) => `data: ${JSON.stringify({ content })}\n\n`;

/** The body cut into chunks: at the given byte offsets, else after every block. */
function chunksOf(body: string, cuts: number[] | undefined): Buffer[] {
  const bytes = Buffer.from(body, 'utf8');
  const offsets = cuts ?? [...body.matchAll(/\n\n/g)].map((m) => Buffer.byteLength(body.slice(0, m.index + 2), 'utf8'));
  const chunks: Buffer[] = [];
  let from = 0;
  for (const cut of [...offsets].sort((a, b) => a - b)) {
    if (cut <= from || cut >= bytes.length) continue;
    chunks.push(bytes.subarray(from, cut));
    from = cut;
  }
  if (from < bytes.length) chunks.push(bytes.subarray(from));
  return chunks;
}

export function createSummaryStandIn(): SummaryStandIn {
  let state = initial();
  let nextId = 1;

  const json = (req: IncomingMessage, res: ServerResponse, status: number, body: unknown) => {
    res.writeHead(status, { 'Content-Type': 'application/json', ...corsHeaders(req) });
    res.end(JSON.stringify(body));
    return true;
  };

  async function summarize(body: string, req: IncomingMessage, res: ServerResponse): Promise<boolean> {
    const request = parsed(body);
    if (typeof request?.text !== 'string' || typeof request.outputLang !== 'string') {
      return json(req, res, 400, { message: 'text and outputLang are required' });
    }
    const script = state.stream;
    if (script.status !== undefined && script.status !== 200) return json(req, res, script.status, { message: 'summarize refused' });
    const templateId = typeof request.templateId === 'string' ? request.templateId : null;
    const template = state.templates.find((t) => t.id === templateId);
    const pieces = script.pieces ?? standInSummaryPieces(request.text, template?.name);
    const ended = script.end !== false;
    const text = script.raw ?? pieces.map(summaryBlock).join('') + (ended ? summaryBlock('[DONE]') : '');
    res.writeHead(200, { 'Content-Type': 'text/event-stream; charset=utf-8', 'Cache-Control': 'no-cache', ...corsHeaders(req) });
    res.flushHeaders();
    const chunks = chunksOf(text, script.cuts);
    for (const [i, chunk] of chunks.entries()) {
      if (i > 0) await pause(script.delayMs ?? DEFAULT_DELAY_MS);
      if (res.destroyed) return true;
      if (script.breakAfter !== undefined && i >= script.breakAfter) {
        res.destroy();
        return true;
      }
      res.write(chunk);
    }
    res.end();
    const docNum = request.docNum;
    if (script.raw === undefined && ended && (typeof docNum === 'number' || typeof docNum === 'string')) {
      const kept = (state.results[String(docNum)] ?? []).filter((r) => r.template_id !== templateId);
      state.results[String(docNum)] = [...kept, { template_id: templateId, summary_text: pieces.join('') }];
    }
    return true;
  }

  async function serve(method: string, url: string, body: string, req: IncomingMessage, res: ServerResponse): Promise<boolean> {
    const [path, query = ''] = url.split('?', 2);
    if (method === 'POST' && path === '/api/main/summarize') return summarize(body, req, res);
    if (method === 'GET' && path === '/api/summary-results') {
      const docNum = new URLSearchParams(query).get('doc_num');
      if (!docNum) return json(req, res, 400, { message: 'doc_num is required' });
      return json(req, res, 200, { data: state.results[docNum] ?? [] });
    }
    if (path === '/api/summary-templates') {
      if (method === 'GET') return json(req, res, 200, { data: state.templates });
      if (method !== 'POST') return false;
      const request = parsed(body);
      if (typeof request?.name !== 'string' || request.name === '' || typeof request.promptTemplate !== 'string' || request.promptTemplate === '') {
        return json(req, res, 400, { message: 'name and promptTemplate are required' });
      }
      while (state.templates.some((t) => t.id === `template-${nextId}`)) nextId++;
      const template: StandInTemplate = {
        id: `template-${nextId++}`,
        name: request.name,
        prompt_template: request.promptTemplate,
        is_default: request.isDefault === true,
        created_at: new Date().toISOString(),
      };
      state.templates.push(template);
      return json(req, res, 201, { data: template });
    }
    const match = TEMPLATE_PATH.exec(path);
    if (!match || (method !== 'PUT' && method !== 'DELETE')) return false;
    let id: string;
    try {
      id = decodeURIComponent(match[1]);
    } catch {
      return json(req, res, 400, { message: 'malformed template id' });
    }
    const index = state.templates.findIndex((t) => t.id === id);
    if (index < 0) return json(req, res, 404, { message: 'no such template' });
    if (method === 'DELETE') {
      state.templates.splice(index, 1);
      return json(req, res, 200, { success: true });
    }
    const request = parsed(body);
    if (typeof request?.name !== 'string' || request.name === '' || typeof request.promptTemplate !== 'string' || request.promptTemplate === '') {
      return json(req, res, 400, { message: 'name and promptTemplate are required' });
    }
    state.templates[index] = { ...state.templates[index], name: request.name, prompt_template: request.promptTemplate };
    return json(req, res, 200, { data: state.templates[index] });
  }

  return {
    get: () => structuredClone(state),
    set(change) {
      state = { ...state, ...structuredClone(change) };
    },
    reset() {
      state = initial();
      nextId = 1;
    },
    control(method, body) {
      if (method === 'GET') return [200, structuredClone(state)];
      if (method !== 'POST') return [404, { message: `no control operation ${method} summaries` }];
      state = { ...state, ...(JSON.parse(body) as Partial<SummaryState>) };
      return [204, undefined];
    },
    serve,
  };
}
