import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { LanguageProvider, uiTexts, type TextKey } from '@/lib/i18n';
import { BarTooltipProvider } from './BarTooltip';
import { DocumentControls, type DocumentControlsProps } from './DocumentControls';

const en = (key: TextKey) => uiTexts.en[key];
const DOCS = [
  { doc_num: 9, doc_name: 'Newest', timestamp: new Date(2026, 1, 3, 14, 5).toISOString() },
  { doc_num: 4, doc_name: '', timestamp: new Date(2026, 0, 2, 8, 0).toISOString() },
];

beforeAll(() => {
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
});
afterEach(cleanup);

async function renderControls(change: Partial<DocumentControlsProps> = {}) {
  const props: DocumentControlsProps = {
    transcriptionTitle: '', onTitleChange: vi.fn(), docList: DOCS, onSelectDoc: vi.fn(), onDeleteDoc: vi.fn(), onStartNewFlow: vi.fn(),
    isAudioRecording: false, ...change,
  };
  render(<LanguageProvider><BarTooltipProvider><DocumentControls {...props} /></BarTooltipProvider></LanguageProvider>);
  await act(async () => {});
  return props;
}
const historyButton = () => screen.queryByRole('button', { name: en('cbDocList') });
const rows = () => [...document.querySelectorAll<HTMLElement>('[data-doc-row]')];
const dialog = () => screen.queryByRole('dialog');

describe("the control bar's document area", () => {
  it('lists the documents in the order given, an empty title as "Untitled", and opens one', async () => {
    const props = await renderControls();
    fireEvent.click(historyButton()!);
    expect(screen.getByText(en('cbHistory'))).toBeTruthy();
    expect(rows().map((r) => r.textContent)).toEqual(['Newest2026-02-03 14:05', `${en('cbUntitled')}2026-01-02 08:00`]);
    fireEvent.click(rows()[1].querySelector('button')!);
    expect(props.onSelectDoc).toHaveBeenCalledWith(4);
    expect(rows()).toEqual([]);
  });

  it('offers no history for an empty list', async () => {
    await renderControls({ docList: [] });
    expect(historyButton()).toBeNull();
    expect(document.querySelector<HTMLElement>('[data-new-doc]')!).toBeTruthy();
  });

  it('asks before deleting; while it asks, Escape and outside presses leave the list open', async () => {
    const props = await renderControls();
    fireEvent.click(historyButton()!);
    fireEvent.click(rows()[0].querySelector('[data-doc-delete]')!);
    expect(dialog()?.getAttribute('aria-label')).toBe(en('cbDeleteConfirmTitle'));
    expect(dialog()?.textContent).toContain(en('cbDeleteConfirmDesc'));
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(dialog()).toBeNull();
    expect(rows()).toHaveLength(2);
    expect(props.onDeleteDoc).not.toHaveBeenCalled();

    fireEvent.click(rows()[0].querySelector('[data-doc-delete]')!);
    fireEvent.pointerDown(document.body);
    expect(rows()).toHaveLength(2);
    fireEvent.click(document.querySelector<HTMLElement>('[data-confirm-delete]')!);
    expect(props.onDeleteDoc).toHaveBeenCalledWith(9);
    // Without a confirmation open, an outside press closes the list.
    fireEvent.pointerDown(document.body);
    expect(rows()).toEqual([]);
  });

  it('while recording: no history and a new document only after the stop', async () => {
    const props = await renderControls({ isAudioRecording: true });
    expect((historyButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(document.querySelector<HTMLElement>('[data-new-doc]')!);
    expect(dialog()?.textContent).toContain(en('cbNewDocConfirmRecording'));
    expect(document.querySelector('[data-confirm-new-doc]')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: en('cbCancel') }));
    expect(props.onStartNewFlow).not.toHaveBeenCalled();
  });

  it('starts a new document after asking', async () => {
    const props = await renderControls();
    fireEvent.click(document.querySelector<HTMLElement>('[data-new-doc]')!);
    expect(dialog()?.textContent).toContain(en('cbNewDocConfirmIdle'));
    fireEvent.click(document.querySelector<HTMLElement>('[data-confirm-new-doc]')!);
    expect(props.onStartNewFlow).toHaveBeenCalledOnce();
    expect(dialog()).toBeNull();
  });

  it('edits the title, leaves the field on Enter, and shows plain text without a handler', async () => {
    const props = await renderControls({ transcriptionTitle: 'Seminar' });
    const field = screen.getByPlaceholderText(en('cbUntitled')) as HTMLInputElement;
    field.focus();
    fireEvent.change(field, { target: { value: 'Seminar 2' } });
    expect(props.onTitleChange).toHaveBeenCalledWith('Seminar 2');
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(document.activeElement).not.toBe(field);
    cleanup();
    await renderControls({ onTitleChange: undefined });
    expect(document.querySelector('[data-title-text]')?.textContent).toBe(en('cbUntitled'));
  });
});
