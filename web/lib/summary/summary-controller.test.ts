import { describe, expect, it, vi } from 'vitest';
import { summaryBlock } from '@/e2e/standins/rest-summary';
import { summaryRestSuite } from '@/e2e/standins/summary-rest-suite';
import { restSummaryApi, type SummaryApi } from './summary-api';
import { createSummaryController, type SummaryController, type SummaryState } from './summary-controller';

const suite = summaryRestSuite();
const SUMMARIZE = '/api/main/summarize';
const transcripts = [{ text: '  first point ' }, { text: 'second point' }];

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

  it.each<[string, Record<string, unknown>, Pick<SummaryState, 'text' | 'loading' | 'summarising'>]>([
    ['a refused request leaves the text empty', { status: 500 }, { text: '', loading: false, summarising: false }],
    ['an empty stream', { raw: '' }, { text: '', loading: false, summarising: false }],
    ['a stream without end marker keeps its text', { pieces: ['a', 'b'], end: false }, { text: 'ab', loading: false, summarising: false }],
    ['a connection cut half-way keeps what arrived', { pieces: ['a', 'b', 'c'], breakAfter: 2 }, { text: 'ab', loading: false, summarising: false }],
    ['a malformed piece keeps what came before', { raw: summaryBlock('a') + 'data: {oops}\n\n' + summaryBlock('b') }, { text: 'a', loading: false, summarising: false }],
  ])('%s, and the flags end', async (_name, stream, end) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().summaries.set({ stream });
    const c = createSummaryController();
    c.setDocument('4');
    await c.generate({ transcripts, outputLang: 'English' });
    expect(flags(c)).toEqual(end);
    // Nothing half-made is kept as the document's result.
    expect(suite.rest().summaries.get().results['4']).toBeUndefined();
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

  it('without a document nothing is asked; a failure is logged and changes nothing', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const c = createSummaryController();
    c.tabOpened();
    expect(suite.rest().callsTo('/api/summary-results')).toHaveLength(0);
    suite.rest().script('/api/summary-results', [{ status: 500 }]);
    c.setDocument('3');
    await vi.waitFor(() => expect(errors).toHaveBeenCalledWith('[Summary] Failed to fetch saved result:', expect.anything()), WAIT);
    expect(c.get()).toMatchObject({ text: '', savedResults: [] });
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

  it('a failed load is logged and leaves the list as it was', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().script('/api/summary-templates', [{ status: 503 }], 'GET');
    const c = createSummaryController();
    await c.loadTemplates();
    expect(c.get().templates).toEqual([]);
    expect(errors).toHaveBeenCalledWith('[SummaryTemplates] fetch error:', expect.anything());
  });
});
