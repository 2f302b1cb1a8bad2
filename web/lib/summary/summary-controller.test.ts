import { describe, expect, it, vi } from 'vitest';
import { summaryBlock } from '@/e2e/standins/rest-summary';
import { summaryRestSuite } from '@/e2e/standins/summary-rest-suite';
import type { RestReply } from '@/e2e/standins/rest-standin';
import { restSummaryApi, type SummaryApi } from './summary-api';
import { MAX_SUMMARY_LIST } from './summary-list';
import { createSummaryController, type SummaryController, type SummaryState } from './summary-controller';

const suite = summaryRestSuite();
const SUMMARIZE = '/api/main/summarize';
const transcripts = [{ text: '  first point ' }, { text: 'second point' }];
const HTML = '<!doctype html><html><body>502 Bad Gateway</body></html>';

/** Every distinct (text, loading, summarising) the controller went through. */
function watch(controller: SummaryController): Array<Pick<SummaryState, 'text' | 'loading' | 'summarising'>> {
  const seen: Array<Pick<SummaryState, 'text' | 'loading' | 'summarising'>> = [];
  controller.subscribe(() => {
    const { text, loading, summarising } = controller.get();
    const last = seen[seen.length - 1];
    if (!last || last.text !== text || last.loading !== loading || last.summarising !== summarising) seen.push({ text, loading, summarising });
  });
  return seen;
}

const flags = (c: SummaryController) => ({ text: c.get().text, loading: c.get().loading, summarising: c.get().summarising });
const sentBodies = () => suite.rest().callsTo(SUMMARIZE).map((r) => JSON.parse(r.body) as unknown);

// A loaded machine may take more than vi.waitFor's default second.
const WAIT = { timeout: 10_000 };

describe('generating a summary', () => {
  it('streams the pieces into the text, one update per piece, and the service keeps the result', async () => {
    const c = createSummaryController();
    c.setDocument('4');
    const seen = watch(c);
    await c.generate({ transcripts, outputLang: 'English' });
    expect(seen).toEqual([
      { text: '', loading: true, summarising: false },
      { text: '- [summary] first point', loading: false, summarising: true },
      { text: '- [summary] first point\n- [summary] second point', loading: false, summarising: true },
      { text: '- [summary] first point\n- [summary] second point', loading: false, summarising: false },
    ]);
    expect(sentBodies()).toEqual([{ text: 'first point\nsecond point', outputLang: 'English', docNum: 4 }]);
    expect(suite.rest().summaries.get().results['4']).toEqual([
      { template_id: null, summary_text: '- [summary] first point\n- [summary] second point' },
    ]);
  });

  it('sends the chosen template; without a document the number is left out', async () => {
    suite.rest().summaries.set({ stream: { pieces: ['x'] } });
    const c = createSummaryController();
    c.chooseTemplate('t-1');
    await c.generate({ transcripts: [{ text: 'a' }], outputLang: '한국어' });
    expect(sentBodies()).toEqual([{ text: 'a', outputLang: '한국어', templateId: 't-1' }]);
  });

  it('a dash line, a line break with a dash line, then the end marker', async () => {
    suite.rest().summaries.set({ stream: { pieces: ['- a', '\n- b'] } });
    const c = createSummaryController();
    await c.generate({ transcripts, outputLang: 'English' });
    expect(flags(c)).toEqual({ text: '- a\n- b', loading: false, summarising: false });
  });

  it('a Korean and an emoji character cut between network chunks arrive whole', async () => {
    const body = summaryBlock('회의') + summaryBlock('🎉') + summaryBlock('[DONE]');
    const first = Buffer.byteLength(summaryBlock('회'), 'utf8') - 2 - 2 - 1; // inside "회"
    const second = Buffer.byteLength(summaryBlock('회의'), 'utf8') + 'data: {"content":"'.length + 2; // inside "🎉"
    suite.rest().summaries.set({ stream: { raw: body, cuts: [first, second], delayMs: 5 } });
    const c = createSummaryController();
    await c.generate({ transcripts, outputLang: 'English' });
    expect(flags(c)).toEqual({ text: '회의🎉', loading: false, summarising: false });
  });

  it.each<[string, Record<string, unknown>, string, SummaryState['failure']]>([
    ['a refused request leaves the text empty and says so', { status: 500 }, '', 'generate'],
    ['an empty stream says so', { raw: '' }, '', 'generate'],
    ['a stream without end marker keeps its text', { pieces: ['a', 'b'], end: false }, 'ab', null],
    ['a connection cut half-way keeps what arrived', { pieces: ['a', 'b', 'c'], breakAfter: 2 }, 'ab', null],
    ['a malformed piece keeps what came before', { raw: summaryBlock('a') + 'data: {oops}\n\n' + summaryBlock('b') }, 'a', null],
    ['a malformed first piece says so', { raw: 'data: {oops}\n\n' + summaryBlock('b') }, '', 'generate'],
    ['an end marker alone is an empty summary, not a failure', { pieces: [] }, '', null],
  ])('%s, and the flags end', async (_name, stream, text, failure) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().summaries.set({ stream });
    const c = createSummaryController();
    c.setDocument('4');
    await c.generate({ transcripts, outputLang: 'English' });
    expect({ ...flags(c), failure: c.get().failure }).toEqual({ text, loading: false, summarising: false, failure });
    // Nothing half-made is kept as the document's result.
    if (text !== '' || failure !== null) expect(suite.rest().summaries.get().results['4']).toBeUndefined();
  });

  it('an HTML page in place of the stream says so; the next summary clears it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().script(SUMMARIZE, [{ raw: HTML }, { raw: summaryBlock('- ok') + summaryBlock('[DONE]'), headers: { 'Content-Type': 'text/event-stream' } }]);
    const c = createSummaryController();
    await c.generate({ transcripts, outputLang: 'English' });
    expect({ ...flags(c), failure: c.get().failure }).toEqual({ text: '', loading: false, summarising: false, failure: 'generate' });
    await c.generate({ transcripts, outputLang: 'English' });
    expect({ ...flags(c), failure: c.get().failure }).toEqual({ text: '- ok', loading: false, summarising: false, failure: null });
  });

  it('a document change during the stream drops the pieces that arrive after it', async () => {
    let push!: (text: string) => void;
    let close!: () => void;
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        push = (text) => controller.enqueue(new TextEncoder().encode(text));
        close = () => controller.close();
      },
    });
    const api = { ...restSummaryApi, summarize: async () => new Response(body, { status: 200 }) } satisfies SummaryApi;
    const c = createSummaryController(api);
    c.setDocument('1');
    const done = c.generate({ transcripts, outputLang: 'English' });
    push(summaryBlock('early'));
    await vi.waitFor(() => expect(c.get().text).toBe('early'), WAIT);
    c.setDocument('2');
    expect(flags(c)).toEqual({ text: 'early', loading: false, summarising: false });
    try {
      push(summaryBlock(' late') + summaryBlock('[DONE]'));
      close();
    } catch {
      // the reader may have cancelled the body already
    }
    await done;
    expect(flags(c)).toEqual({ text: 'early', loading: false, summarising: false });
  });
});

describe('saved results', () => {
  const T = 'template-7';

  it('a result only for template T is shown with T selected; the default template then offers Generate', async () => {
    suite.rest().summaries.set({ results: { '3': [{ template_id: T, summary_text: '- saved' }] } });
    const c = createSummaryController();
    c.setDocument('3');
    await vi.waitFor(() => expect(c.get().text).toBe('- saved'), WAIT);
    expect(c.get().selectedTemplateId).toBe(T);
    expect(suite.rest().callsTo('/api/summary-results').map((r) => r.url)).toEqual(['/api/summary-results?doc_num=3']);
    c.chooseTemplate(null);
    expect(c.get()).toMatchObject({ text: '', selectedTemplateId: null });
    c.chooseTemplate(T);
    expect(c.get().text).toBe('- saved');
  });

  it('the requested template wins over the first result; the tab loads only while the text is empty', async () => {
    suite.rest().summaries.set({ results: { '3': [{ template_id: null, summary_text: 'default one' }, { template_id: T, summary_text: 'T one' }] } });
    const c = createSummaryController();
    c.chooseTemplate(T);
    c.setDocument('3');
    await vi.waitFor(() => expect(c.get().text).toBe('T one'), WAIT);
    c.tabOpened();
    expect(suite.rest().callsTo('/api/summary-results')).toHaveLength(1);
  });

  it('without a document nothing is asked', () => {
    const c = createSummaryController();
    c.tabOpened();
    expect(suite.rest().callsTo('/api/summary-results')).toHaveLength(0);
  });

  it.each<[string, RestReply, SummaryState['failure']]>([
    ['a server error', { status: 500 }, 'saved'],
    ['an HTML page', { raw: HTML }, 'saved'],
    ['data that is no list', { body: { data: { template_id: null, summary_text: 'x' } } }, 'saved'],
    ['an answer without data', { body: { results: [] } }, 'saved'],
    ['a refusal (no results kept)', { status: 404, body: { message: 'none' } }, null],
  ])('%s: logged, nothing shown, and the failure said; a retry that finds the result shows it', async (_name, reply, failure) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().script('/api/summary-results', [reply, { body: { data: [{ template_id: null, summary_text: '- saved' }] } }]);
    const c = createSummaryController();
    c.setDocument('3');
    await vi.waitFor(() => expect(errors).toHaveBeenCalledWith('[Summary] Failed to fetch saved result:', expect.anything()), WAIT);
    expect(c.get()).toMatchObject({ text: '', savedResults: [], failure });
    c.tabOpened();
    await vi.waitFor(() => expect(c.get()).toMatchObject({ text: '- saved', failure: null }), WAIT);
  });

  it('another document forgets a failure', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().script('/api/summary-results', [{ raw: HTML }, { body: { data: [] } }]);
    const c = createSummaryController();
    c.setDocument('3');
    await vi.waitFor(() => expect(c.get().failure).toBe('saved'), WAIT);
    c.setDocument('4');
    expect(c.get().failure).toBe(null);
  });

  it('a generated summary is offered again when its template is chosen again', async () => {
    suite.rest().summaries.set({ stream: { pieces: ['fresh'] } });
    const c = createSummaryController();
    c.setDocument('5');
    await c.generate({ transcripts, outputLang: 'English' });
    c.chooseTemplate('other');
    expect(c.get().text).toBe('');
    c.chooseTemplate(null);
    expect(c.get().text).toBe('fresh');
  });
});

describe('templates', () => {
  it('load, create first, update in place, delete; the wire carries the trimmed fields as given', async () => {
    suite.rest().summaries.set({ templates: [{ id: 'old', name: 'Old', prompt_template: 'p', is_default: false, created_at: '' }] });
    const c = createSummaryController();
    await c.loadTemplates();
    expect(c.get().templates.map((t) => t.id)).toEqual(['old']);

    expect(await c.createTemplate({ name: 'Minutes', promptTemplate: 'Write minutes' })).toBe(true);
    const created = c.get().templates[0];
    expect(c.get().templates.map((t) => t.name)).toEqual(['Minutes', 'Old']);
    expect(JSON.parse(suite.rest().callsTo('/api/summary-templates').find((r) => r.method === 'POST')!.body)).toEqual({
      name: 'Minutes', promptTemplate: 'Write minutes', isDefault: false,
    });

    expect(await c.updateTemplate(created.id, { name: 'Minutes 2', promptTemplate: 'Shorter' })).toBe(true);
    expect(c.get().templates.map((t) => [t.name, t.prompt_template])).toEqual([['Minutes 2', 'Shorter'], ['Old', 'p']]);

    expect(await c.deleteTemplate('old')).toBe(true);
    expect(c.get().templates.map((t) => t.name)).toEqual(['Minutes 2']);
    expect(suite.rest().summaries.get().templates.map((t) => t.name)).toEqual(['Minutes 2']);
  });

  it.each<[string, (c: SummaryController) => Promise<boolean>, () => void]>([
    ['an update of an unknown template', (c) => c.updateTemplate('gone', { name: 'n', promptTemplate: 'p' }), () => {}],
    ['a delete of an unknown template', (c) => c.deleteTemplate('gone'), () => {}],
    ['a refused create', (c) => c.createTemplate({ name: 'n', promptTemplate: 'p' }),
      () => suite.rest().script('/api/summary-templates', [{ status: 500 }], 'POST')],
    ['a create answered without a template', (c) => c.createTemplate({ name: 'n', promptTemplate: 'p' }),
      () => suite.rest().script('/api/summary-templates', [{ status: 200, body: { data: { name: 'n' } } }], 'POST')],
  ])('%s changes nothing', async (_name, change, prepare) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().summaries.set({ templates: [{ id: 'kept', name: 'Kept', prompt_template: 'p', is_default: false, created_at: '' }] });
    const c = createSummaryController();
    await c.loadTemplates();
    prepare();
    expect(await change(c)).toBe(false);
    expect(c.get().templates.map((t) => t.id)).toEqual(['kept']);
  });

  it('one answer gives at most its bound of templates, the first ones, counting only the valid', async () => {
    const template = (i: number) => ({ id: `t${i}`, name: `T ${i}`, prompt_template: 'p', is_default: false, created_at: '' });
    suite.rest().script('/api/summary-templates', [{ body: { data: [null, { id: 'x' }, ...Array.from({ length: MAX_SUMMARY_LIST + 50 }, (_, i) => template(i))] } }], 'GET');
    const c = createSummaryController();
    await c.loadTemplates();
    const ids = c.get().templates.map((t) => t.id);
    expect([ids.length, ids[0], ids.at(-1)]).toEqual([MAX_SUMMARY_LIST, 't0', `t${MAX_SUMMARY_LIST - 1}`]);
  });

  it('a failed load is logged and leaves the list as it was', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().script('/api/summary-templates', [{ status: 503 }], 'GET');
    const c = createSummaryController();
    await c.loadTemplates();
    expect(c.get().templates).toEqual([]);
    expect(errors).toHaveBeenCalledWith('[SummaryTemplates] fetch error:', expect.anything());
  });
});
