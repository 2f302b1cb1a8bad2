import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState as useStateForTest } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Material } from '@/lib/api';
import { LanguageProvider } from '@/lib/i18n';
import type { MaterialsApi } from '@/lib/materials/materials-api';
import { DESKTOP_MATERIALS_LOG, useMaterials } from '@/lib/materials/use-materials';
import { AppliedMaterialsCount } from './AppliedMaterialsCount';
import { GlossaryEditor } from './GlossaryEditor';
import { MaterialsSettingsList } from './MaterialsSettingsList';
import { MaterialUpload } from './MaterialUpload';

const KEY = 'lc_selected_materials';
const ok = (status = 200) => new Response(null, { status });
const material = (id: number, status: string, glossary: string[] | null = null): Material => ({
  id,
  filename: `file-${id}.pdf`,
  status: status as Material['status'],
  error_message: null,
  glossary,
});

function fakeApi(list: Material[], over: Partial<MaterialsApi> = {}) {
  const calls: string[] = [];
  const api: MaterialsApi = {
    list: async () => (calls.push('list'), [...list]),
    remove: async (id) => (calls.push(`delete ${id}`), ok()),
    saveGlossary: async (id, glossary) => (calls.push(`save ${id} ${JSON.stringify(glossary)}`), ok()),
    uploadUrl: async (name) => (calls.push(`url ${name}`), ok()),
    putFile: async () => ok(),
    convert: async () => ok(),
    ...over,
  };
  return { api, calls };
}

let selectionEvents = 0;
const countEvent = () => selectionEvents++;
beforeEach(() => {
  localStorage.clear();
  selectionEvents = 0;
  window.addEventListener('material-selection-update', countEvent);
});
afterEach(() => {
  cleanup();
  window.removeEventListener('material-selection-update', countEvent);
  vi.useRealTimers();
});

function Category({ api, recording = false }: { api: MaterialsApi; recording?: boolean }) {
  const materials = useMaterials(DESKTOP_MATERIALS_LOG, api);
  return (
    <>
      <MaterialsSettingsList materials={materials} isRecording={recording} />
      <AppliedMaterialsCount />
    </>
  );
}

async function mountCategory(list: Material[], options: { recording?: boolean; over?: Partial<MaterialsApi> } = {}) {
  const service = fakeApi(list, options.over);
  render(
    <LanguageProvider>
      <Category api={service.api} recording={options.recording} />
    </LanguageProvider>,
  );
  await screen.findByText(`Reference materials (${list.filter((m) => m.status === 'ready').length})`);
  return service;
}

const row = (id: number) => document.querySelector(`[data-material-row="${id}"]`) as HTMLElement;
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? 'null');
const applied = () => document.querySelector('[data-applied-materials]')?.textContent;

describe('the Materials category', () => {
  it('lets only ready materials be selected, and stores every change with an announcement', async () => {
    await mountCategory([material(1, 'ready', ['cell']), material(2, 'converting'), material(3, 'error')]);
    const boxes = [1, 2, 3].map((id) => within(row(id)).getByRole('checkbox') as HTMLInputElement);
    expect(boxes.map((b) => b.disabled)).toEqual([false, true, true]);
    expect([2, 3].map((id) => within(row(id)).getByText(/OCR in progress|Error/).textContent)).toEqual(['OCR in progress...', 'Error']);

    fireEvent.click(boxes[0]);
    expect(stored()).toEqual([1]);
    expect(selectionEvents).toBe(1);
    expect(boxes[0].getAttribute('aria-label')).toBe('Deselect');
    expect(applied()).toBe('Reference materials 1 applied');
    fireEvent.click(boxes[0]);
    expect(stored()).toEqual([]);
    expect(selectionEvents).toBe(2);
  });

  it('deleting a selected material drops its id from the stored set and the applied count', async () => {
    localStorage.setItem(KEY, JSON.stringify([1, 2, 'gone']));
    const service = await mountCategory([material(1, 'ready'), material(2, 'ready')]);
    expect(applied()).toBe('Reference materials 3 applied');
    fireEvent.click(within(row(1)).getByRole('button', { name: 'Delete' }));
    await act(async () => fireEvent.click(within(row(1)).getByText('Delete')));
    expect(service.calls).toContain('delete 1');
    expect(row(1)).toBeNull();
    // Ids of materials gone some other way stay.
    expect(stored()).toEqual([2, 'gone']);
    expect(applied()).toBe('Reference materials 2 applied');
  });

  it('a refused delete keeps the row and the selection', async () => {
    localStorage.setItem(KEY, '[1]');
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await mountCategory([material(1, 'ready')], { over: { remove: async () => ok(500) } });
    fireEvent.click(within(row(1)).getByRole('button', { name: 'Delete' }));
    await act(async () => fireEvent.click(within(row(1)).getByText('Delete')));
    expect(row(1)).not.toBeNull();
    expect(stored()).toEqual([1]);
    expect(errors).toHaveBeenCalledWith('[Materials] delete failed:', 500);
  });

  it('while recording offers no upload, selection, editing or deletion', async () => {
    await mountCategory([material(1, 'ready', ['cell'])], { recording: true });
    expect(screen.getByText('Cannot be changed while recording')).toBeTruthy();
    expect((within(row(1)).getByRole('checkbox') as HTMLInputElement).disabled).toBe(true);
    expect(within(row(1)).queryAllByRole('button')).toEqual([]);
    expect(document.querySelector('[data-material-upload]')).toBeNull();
  });

  it('reloads the list on every list announcement', async () => {
    const list = [material(1, 'ready', ['cell'])];
    const service = await mountCategory(list);
    list.push(material(2, 'ready'));
    await act(async () => void window.dispatchEvent(new Event('material-list-update')));
    expect(service.calls.filter((c) => c === 'list')).toHaveLength(2);
    expect(row(2)).not.toBeNull();
  });
});

describe('GlossaryEditor', () => {
  function Editor({ api, target, onUpdate }: { api: MaterialsApi; target: Material; onUpdate: (id: unknown, g: string[]) => void }) {
    return (
      <LanguageProvider>
        <OpenCloseEditor api={api} target={target} onUpdate={onUpdate} />
      </LanguageProvider>
    );
  }
  function OpenCloseEditor({ api, target, onUpdate }: { api: MaterialsApi; target: Material; onUpdate: (id: unknown, g: string[]) => void }) {
    const [open, setOpen] = useStateForTest(true);
    return (
      <>
        <button onClick={() => setOpen(true)}>reopen</button>
        <GlossaryEditor isOpen={open} material={target} api={api} onClose={() => setOpen(false)} onUpdate={onUpdate} />
      </>
    );
  }

  const field = () => screen.getByPlaceholderText('Add a new term...') as HTMLInputElement;
  const terms = () => Array.from(document.querySelectorAll('[data-glossary-term-text]')).map((b) => b.textContent);

  it('adds with Enter, skips an exact duplicate, allows an edit into one, and saves the whole list', async () => {
    const service = fakeApi([]);
    const updates: unknown[] = [];
    render(<Editor api={service.api} target={material(4, 'ready', ['cell', 'gene'])} onUpdate={(id, g) => updates.push([id, g])} />);
    expect(screen.getByText('Review and edit the extracted terms. (2)')).toBeTruthy();
    expect(screen.getByText('Close')).toBeTruthy();
    expect((screen.getByText('Add') as HTMLButtonElement).disabled).toBe(true);

    fireEvent.change(field(), { target: { value: 'gene' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(field().value).toBe('');
    expect(terms()).toEqual(['cell', 'gene']);
    expect(screen.queryByText('Save')).toBeNull();

    fireEvent.change(field(), { target: { value: ' lab ' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(terms()).toEqual(['cell', 'gene', 'lab']);

    fireEvent.click(screen.getByText('lab'));
    const edit = document.querySelector('[data-glossary-edit-field]') as HTMLInputElement;
    fireEvent.change(edit, { target: { value: 'cell' } });
    fireEvent.keyDown(edit, { key: 'Enter' });
    expect(terms()).toEqual(['cell', 'gene', 'cell']);
    expect(screen.getByText('Cancel')).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByText('Save')));
    expect(service.calls).toEqual(['save 4 ["cell","gene","cell"]']);
    expect(updates).toEqual([[4, ['cell', 'gene', 'cell']]]);
    expect(document.querySelector('[data-glossary-editor]')).toBeNull();
  });

  it('Escape in an edit keeps the term; closing unsaved and reopening shows the saved terms', async () => {
    const service = fakeApi([]);
    render(<Editor api={service.api} target={material(4, 'ready', ['cell'])} onUpdate={() => {}} />);
    fireEvent.click(screen.getByText('Edit'));
    const edit = document.querySelector('[data-glossary-edit-field]') as HTMLInputElement;
    fireEvent.change(edit, { target: { value: 'changed' } });
    fireEvent.keyDown(edit, { key: 'Escape' });
    expect(terms()).toEqual(['cell']);
    expect(document.querySelector('[data-glossary-editor]')).not.toBeNull();

    fireEvent.click(screen.getByText('Delete'));
    expect(screen.getByText('No terms registered.')).toBeTruthy();
    fireEvent.click(screen.getByText('Cancel'));
    expect(document.querySelector('[data-glossary-editor]')).toBeNull();
    fireEvent.click(screen.getByText('reopen'));
    expect(terms()).toEqual(['cell']);
    expect(service.calls).toEqual([]);
  });

  it('a refused save keeps the dialog open with the changes', async () => {
    const service = fakeApi([], { saveGlossary: async () => ok(500) });
    const updates: unknown[] = [];
    render(<Editor api={service.api} target={material(4, 'ready', [])} onUpdate={(id) => updates.push(id)} />);
    fireEvent.change(field(), { target: { value: 'x' } });
    fireEvent.click(screen.getByText('Add'));
    await act(async () => fireEvent.click(screen.getByText('Save')));
    expect(terms()).toEqual(['x']);
    expect(screen.getByText('Save')).toBeTruthy();
    expect(updates).toEqual([]);
  });
});

describe('MaterialUpload', () => {
  const choose = (file: File) => {
    const input = document.querySelector('[data-material-file-input]') as HTMLInputElement;
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    fireEvent.change(input);
  };

  it('refuses a file over 50 MB before any request, for 4 s', async () => {
    vi.useFakeTimers();
    const service = fakeApi([]);
    render(
      <LanguageProvider>
        <MaterialUpload api={service.api} />
      </LanguageProvider>,
    );
    const big = new File(['x'], 'big.pdf');
    Object.defineProperty(big, 'size', { value: 60000000 });
    await act(async () => choose(big));
    expect(screen.getByRole('alert').textContent).toBe('File size exceeded (57.2MB)');
    expect(service.calls).toEqual([]);
    await act(async () => void vi.advanceTimersByTime(3900));
    expect(screen.queryByRole('alert')).not.toBeNull();
    await act(async () => void vi.advanceTimersByTime(200));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('Upload material')).toBeTruthy();
  });

  it('shows the file name as text and stops polling when it goes away', async () => {
    vi.useFakeTimers();
    const service = fakeApi([material(9, 'extracting')], {
      uploadUrl: async () => new Response(JSON.stringify({ upload_url: 'http://s/1', storage_path: 'p', material_id: 9 }), { status: 200 }),
    });
    const view = render(
      <LanguageProvider>
        <MaterialUpload api={service.api} />
      </LanguageProvider>,
    );
    const name = '<img src=x onerror=alert(1)>.pdf';
    await act(async () => choose(new File(['text'], name)));
    expect(document.querySelector('[data-upload-filename]')?.textContent).toBe(name);
    expect(document.querySelector('img')).toBeNull();
    expect(screen.getByText('Extracting terms...')).toBeTruthy();
    await act(async () => void (await vi.advanceTimersByTimeAsync(10000)));
    expect(service.calls.filter((c) => c === 'list')).toHaveLength(2);
    view.unmount();
    await vi.advanceTimersByTimeAsync(60000);
    expect(service.calls.filter((c) => c === 'list')).toHaveLength(2);
  });
});
