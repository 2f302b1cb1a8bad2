import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Toaster } from '@/components/toast/Toaster';
import { LanguageProvider } from '@/lib/i18n';
import { createSessionStore, SessionProvider, type SessionStore } from '@/lib/session';
import { summaryRestSuite } from '@/e2e/standins/summary-rest-suite';
import { SummaryBody } from './SummaryBody';
import { SummaryProvider, useSummary } from './SummaryProvider';
import { STOP_RECORDING_FIRST, SummaryTabBar } from './SummaryTabBar';

let query = new URLSearchParams();
vi.mock('next/navigation', () => ({ useSearchParams: () => query }));

const suite = summaryRestSuite();
const TEMPLATE = { id: 'template-7', name: 'Minutes', prompt_template: '0123456789', is_default: false, created_at: '' };

afterEach(() => {
  cleanup();
  query = new URLSearchParams();
});

/** The tab bar and body, generating from a fixed transcript. */
function Tab() {
  const { controller } = useSummary();
  const generate = () => void controller.generate({ transcripts: [{ text: 'x' }], outputLang: 'English' });
  return (
    <>
      <SummaryTabBar onGenerate={generate} />
      <SummaryBody fontSize={21} onGenerate={generate} />
    </>
  );
}

function renderTab(store: SessionStore = createSessionStore()) {
  render(
    <LanguageProvider>
      <SessionProvider store={store}>
        <SummaryProvider>
          <Tab />
        </SummaryProvider>
        <Toaster />
      </SessionProvider>
    </LanguageProvider>,
  );
  return { store };
}

const boxes = () => [...document.querySelectorAll<HTMLElement>('[data-summary-item]')].map((b) => b.textContent);
const select = () => document.querySelector<HTMLSelectElement>('[data-summary-template-select]')!;

describe('outside their providers', () => {
  it.each<[string, () => ReactElement, string]>([
    ['the body without a summary', () => <SummaryBody fontSize={21} onGenerate={() => {}} />, 'useSummary must be used within a SummaryProvider'],
    ['the tab bar without a session', () => <SummaryProvider><SummaryTabBar onGenerate={() => {}} /></SummaryProvider>, 'useSessionStore must be used within a SessionProvider'],
  ])('%s stops with an error naming the provider', (_name, view, message) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<LanguageProvider>{view()}</LanguageProvider>)).toThrow(message);
    errors.mockRestore();
  });
});

describe('the summary tab', () => {
  it('while recording, choosing it shows the toast and keeps the live captions', async () => {
    const { store } = renderTab(createSessionStore({ isAudioRecording: true }));
    fireEvent.click(screen.getByRole('tab', { name: 'AI Summary' }));
    await screen.findByText(STOP_RECORDING_FIRST);
    expect(store.get().activeTab).toBe('realtime');
    expect(document.querySelector('[data-summary-tools]')).toBeNull();
  });

  it('opening it shows the saved result of the open document in boxes at the caption size, with its template chosen', async () => {
    query = new URLSearchParams('doc_num=3');
    suite.rest().summaries.set({ templates: [TEMPLATE], results: { '3': [{ template_id: TEMPLATE.id, summary_text: '- one - inner\nnot shown\n- two' }] } });
    const { store } = renderTab();
    act(() => store.set({ activeTab: 'realtime' }));
    fireEvent.click(screen.getByRole('tab', { name: 'AI Summary' }));
    await waitFor(() => expect(boxes()).toEqual(['- one', '- two']));
    expect(store.get().activeTab).toBe('summary');
    expect(document.querySelector<HTMLElement>('[data-summary-item]')!.style.fontSize).toBe('21px');
    expect([...select().options].map((o) => [o.value, o.textContent])).toEqual([['', 'Default (Bullet Points)'], ['template-7', 'Minutes']]);
    expect(select().value).toBe('template-7');

    // The default template has no result: the text clears and Generate is offered.
    fireEvent.change(select(), { target: { value: '' } });
    expect(boxes()).toEqual([]);
    expect(screen.getByRole('button', { name: 'Generate Summary' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Regenerate summary' })).toBeNull();
  });

  it('Generate shows the spinner until the first piece, then the boxes grow; regenerate waits for the end', async () => {
    suite.rest().summaries.set({ stream: { pieces: ['- a', '\n- b'], delayMs: 300 } });
    const { store } = renderTab();
    act(() => store.set({ activeTab: 'summary' }));
    fireEvent.click(screen.getByRole('button', { name: 'Generate Summary' }));
    await screen.findByText('Generating summary...');
    await waitFor(() => expect(boxes()).toEqual(['- a']));
    const regenerate = screen.getByRole('button', { name: 'Regenerate summary' }) as HTMLButtonElement;
    expect(regenerate.disabled).toBe(true);
    expect(select().disabled).toBe(true);
    await waitFor(() => expect(boxes()).toEqual(['- a', '- b']));
    await waitFor(() => expect(regenerate.disabled).toBe(false));
    expect(select().disabled).toBe(false);
  });
});

describe('the template manager', () => {
  async function openManager() {
    const { store } = renderTab();
    act(() => store.set({ activeTab: 'summary' }));
    fireEvent.click(screen.getByRole('button', { name: /Manage templates/ }));
    return screen.getByRole('dialog');
  }

  it('with no templates says so; a new template is saved trimmed and listed first', async () => {
    suite.rest().summaries.set({ templates: [] });
    let dialog = await openManager();
    expect(within(dialog).getByText('No templates registered')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: '+ Add new template' }));
    dialog = screen.getByRole('dialog', { name: 'New Summary Template' });
    const save = within(dialog).getByRole('button', { name: 'Save' }) as HTMLButtonElement;
    const [name, prompt] = [within(dialog).getByLabelText('Template name'), within(dialog).getByLabelText('Prompt (summary instructions to send to the AI)')];
    for (const [n, p] of [['', ''], ['  ', 'x'], ['x', ' \n ']]) {
      fireEvent.change(name, { target: { value: n } });
      fireEvent.change(prompt, { target: { value: p } });
      expect(save.disabled).toBe(true);
    }
    fireEvent.change(name, { target: { value: '  Minutes ' } });
    fireEvent.change(prompt, { target: { value: ' Write the minutes of this meeting as a numbered list of decisions and owners \n' } });
    fireEvent.click(save);
    dialog = await screen.findByRole('dialog', { name: 'Manage Summary Templates' });
    expect(within(dialog).getByText('Minutes')).toBeTruthy();
    expect(within(dialog).getByText('Write the minutes of this meeting as a numbered list of deci…')).toBeTruthy();
    const sent = suite.rest().callsTo('/api/summary-templates').filter((r) => r.method === 'POST').map((r) => JSON.parse(r.body));
    expect(sent).toEqual([{ name: 'Minutes', promptTemplate: 'Write the minutes of this meeting as a numbered list of decisions and owners', isDefault: false }]);
    expect([...select().options].map((o) => o.textContent)).toEqual(['Default (Bullet Points)', 'Minutes']);
  });

  it('edits a template in a pre-filled form; a refused change returns to the list unchanged', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    suite.rest().summaries.set({ templates: [TEMPLATE] });
    let dialog = await openManager();
    await within(dialog).findByText('0123456789…');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Edit' }));
    dialog = screen.getByRole('dialog', { name: 'Edit Template' });
    expect((within(dialog).getByLabelText('Template name') as HTMLInputElement).value).toBe('Minutes');
    fireEvent.change(within(dialog).getByLabelText('Template name'), { target: { value: 'Notes' } });
    suite.rest().script('/api/summary-templates/template-7', [{ status: 500 }], 'PUT');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    dialog = await screen.findByRole('dialog', { name: 'Manage Summary Templates' });
    expect(within(dialog).getByText('Minutes')).toBeTruthy();

    suite.rest().reset();
    suite.rest().summaries.set({ templates: [TEMPLATE] });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Edit' }));
    dialog = screen.getByRole('dialog', { name: 'Edit Template' });
    fireEvent.change(within(dialog).getByLabelText('Template name'), { target: { value: 'Notes' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    dialog = await screen.findByRole('dialog', { name: 'Manage Summary Templates' });
    await within(dialog).findByText('Notes');
  });

  it('deletes only after the confirmation; Escape and a click outside close it', async () => {
    suite.rest().summaries.set({ templates: [TEMPLATE] });
    const confirm = vi.spyOn(window, 'confirm').mockReturnValueOnce(false).mockReturnValueOnce(true);
    const dialog = await openManager();
    await within(dialog).findByText('Minutes');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    expect(confirm).toHaveBeenLastCalledWith('Delete this template?');
    expect(suite.rest().callsTo('/api/summary-templates/template-7')).toHaveLength(0);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await within(dialog).findByText('No templates registered');
    expect(suite.rest().summaries.get().templates).toEqual([]);

    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Manage templates/ }));
    fireEvent.click(document.querySelector('[data-summary-template-manager]')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
