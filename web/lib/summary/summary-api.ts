// The summary calls of the main REST service, for the signed-in user. Answers are checked for
// the fields the views read; an answer without them counts as a failure.
import {
  apiPaths, readJson, restCall, type SummarizeRequest, type SummaryResultsAnswer, type SummaryTemplate,
  type SummaryTemplateAnswer, type SummaryTemplatesAnswer,
} from '@/lib/api';
import { boundedList } from './summary-list';

export interface SavedSummary {
  template_id: string | null;
  summary_text: string;
}

export interface TemplateFields {
  name: string;
  promptTemplate: string;
}

export interface SummaryApi {
  /** The streamed answer; the caller reads its body. */
  summarize(request: SummarizeRequest, signal: AbortSignal): Promise<Response>;
  savedResults(docNum: string): Promise<SavedSummary[]>;
  templates(): Promise<SummaryTemplate[]>;
  createTemplate(fields: TemplateFields): Promise<SummaryTemplate>;
  updateTemplate(id: string, fields: TemplateFields): Promise<SummaryTemplate>;
  deleteTemplate(id: string): Promise<void>;
}

export class SummaryRequestError extends Error {
  constructor(readonly what: string, readonly status?: number) {
    super(status === undefined ? `${what}: unexpected answer` : `${what} failed (${status})`);
    this.name = 'SummaryRequestError';
  }
}

const text = (value: unknown): value is string => typeof value === 'string';

function asTemplate(value: unknown): SummaryTemplate | null {
  const record = value as Partial<Record<keyof SummaryTemplate, unknown>> | null;
  if (record === null || typeof record !== 'object') return null;
  const id = typeof record.id === 'number' ? String(record.id) : record.id;
  if (!text(id) || id === '' || !text(record.name) || !text(record.prompt_template)) return null;
  return { ...(record as SummaryTemplate), id };
}

function asSavedSummary(value: unknown): SavedSummary | null {
  const record = value as { template_id?: unknown; summary_text?: unknown } | null;
  if (record === null || typeof record !== 'object' || !text(record.summary_text)) return null;
  const id = record.template_id;
  const templateId = typeof id === 'number' ? String(id) : text(id) && id !== '' ? id : null;
  return { template_id: templateId, summary_text: record.summary_text };
}

async function data<T>(what: string, response: Response): Promise<T> {
  if (!response.ok) throw new SummaryRequestError(what, response.status);
  const body = await readJson<{ data?: T }>(response);
  if (body === null || typeof body !== 'object' || body.data === undefined) throw new SummaryRequestError(what);
  return body.data;
}

async function template(what: string, response: Response): Promise<SummaryTemplate> {
  const record = asTemplate(await data<SummaryTemplateAnswer['data']>(what, response));
  if (!record) throw new SummaryRequestError(what);
  return record;
}

function list<T>(what: string, value: unknown, each: (item: unknown) => T | null): T[] {
  const items = boundedList(value, each);
  if (items === null) throw new SummaryRequestError(what);
  return items;
}

export const restSummaryApi: SummaryApi = {
  summarize: (request, signal) => restCall(apiPaths.main.summarize, 'POST', request, { signal }),
  async savedResults(docNum) {
    const what = 'summary results';
    return list(what, await data<SummaryResultsAnswer['data']>(what, await restCall(apiPaths.summary.resultsOf(docNum))), asSavedSummary);
  },
  async templates() {
    const what = 'summary templates';
    return list(what, await data<SummaryTemplatesAnswer['data']>(what, await restCall(apiPaths.summary.templates)), asTemplate);
  },
  async createTemplate(fields) {
    return template('create template', await restCall(apiPaths.summary.templates, 'POST', { ...fields, isDefault: false }));
  },
  async updateTemplate(id, fields) {
    return template('update template', await restCall(apiPaths.summary.template(id), 'PUT', fields));
  },
  async deleteTemplate(id) {
    const response = await restCall(apiPaths.summary.template(id), 'DELETE');
    if (!response.ok) throw new SummaryRequestError('delete template', response.status);
  },
};
