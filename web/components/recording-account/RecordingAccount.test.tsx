import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider, uiTexts, type TextKey } from '@/lib/i18n';
import { createSessionStore, SessionProvider, type SeamContext, type SessionStore } from '@/lib/session';
import { createAccountSlot } from '@/lib/session/account-slot';
import { TranscriptModel } from '@/lib/session-events/transcript-model';
import { RecordingAccount } from './RecordingAccount';

let query = new URLSearchParams();
vi.mock('next/navigation', () => ({ useSearchParams: () => query }));

const t = (key: TextKey) => uiTexts.en[key];
let host: FakeHost | undefined;
let updates: unknown[];
const onUpdate = (e: Event) => updates.push((e as CustomEvent).detail);

beforeEach(() => {
  vi.useFakeTimers();
  resetTokenMemoryForTests();
  query = new URLSearchParams();
  updates = [];
  window.addEventListener('credit-update', onUpdate);
});
afterEach(() => {
  cleanup();
  window.removeEventListener('credit-update', onUpdate);
  host?.uninstall();
  host = undefined;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function mount(script: Record<string, FakeAnswer[]>, options: { shell?: boolean; docNum?: string; model?: TranscriptModel } = {}) {
  if (options.shell) host = installFakeHost();
  setStoredToken('accessToken', 'a1', 86400);
  if (options.docNum) query = new URLSearchParams({ doc_num: options.docNum });
  const rest = installFakeRest({ '/api/user/credit': [{ status: 200, body: { minLeft: 30, totalCredits: 60 } }], ...script });
  const store: SessionStore = createSessionStore();
  const account = createAccountSlot();
  const stop = vi.fn(async () => {
    store.set({ isAudioRecording: false });
  });
  store.setActions({ ...store.actions, stopRealtimeSession: stop });
  const alerts: string[] = [];
  vi.stubGlobal('alert', (message: string) => alerts.push(message));
  const tree = () => (
    <LanguageProvider>
      <SessionProvider store={store} account={account}>
        <RecordingAccount model={options.model}>{(doc) => <output data-title="">{doc.title}</output>}</RecordingAccount>
      </SessionProvider>
    </LanguageProvider>
  );
  const view = render(tree());
  await act(() => vi.advanceTimersByTimeAsync(0));
  const navigated: string[] = [];
  const ctx: SeamContext = { store, user: null, docNum: options.docNum ?? null, navigate: (url) => navigated.push(url), t };
  const openDocument = async (docNum: string) => {
    query = new URLSearchParams({ doc_num: docNum });
    view.rerender(tree());
    await act(() => vi.advanceTimersByTimeAsync(0));
  };
  return { rest, store, stop, alerts, navigated, ctx, view, openDocument, seams: account.seam };
}

const dialog = () => screen.queryByRole('dialog', { name: 'Insufficient Credit' });

describe('the engine\'s credit, document and glossary hooks', () => {
  it('a Start from "/" with minutes left creates an "Untitled" document and moves to the recording route', async () => {
    const m = await mount({ '/api/log/doc': [{ status: 200, body: { data: { doc_num: 12 } } }] });
    expect(await act(() => m.seams.checkCredit(m.ctx))).toBe(true);
    await act(() =>
      m.seams.createDocumentAndRecord(m.ctx, { mode: 'offline', inputLang: 'English', outputLang: '한국어', enableTTS: true, deviceId: null }),
    );
    expect(m.rest.to('/api/log/doc').map((r) => r.body)).toEqual(['{"docName":"Untitled"}']);
    expect(m.navigated).toEqual(['/r?doc_num=12&mode=offline&rec=true&inputLang=English&outputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&enableTTS=true']);
  });

  it('no minutes left: the credit dialog, closed by its button', async () => {
    const m = await mount({ '/api/user/credit': [{ status: 200, body: { minLeft: 30, totalCredits: 60 } }, { status: 200, body: { minLeft: 0, totalCredits: 60 } }] });
    expect(dialog()).toBeNull();
    expect(await act(() => m.seams.checkCredit(m.ctx))).toBe(false);
    expect(dialog()?.textContent).toContain('You have used all available credits.');
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect(dialog()).toBeNull();
  });

  it.each([
    ['in a browser the failure goes to the alert', false],
    ['in the desktop shell it goes to the error dialog', true],
  ])('a document that cannot be created starts nothing: %s', async (_name, shell) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const m = await mount({ '/api/log/doc': [{ status: 503 }] }, { shell });
    await act(() =>
      m.seams.createDocumentAndRecord(m.ctx, { mode: 'offline', inputLang: 'English', outputLang: 'English', enableTTS: false, deviceId: 'd1' }),
    );
    const failure = { title: 'Server connection failed', message: uiTexts.en.lcServerBusy };
    expect(m.navigated).toEqual([]);
    expect(shell ? m.store.get().errorDialog : m.alerts).toEqual(shell ? failure : [failure.message]);
  });

  it('the glossary comes from the signed-in user\'s affiliation', async () => {
    const m = await mount({ '/api/public/affiliations/Lab/glossary': [{ status: 200, body: { glossary: ['cell', 'cell', 'gene'] } }] });
    expect(await m.seams.buildGlossaryTerms({ ...m.ctx, user: { affiliation: 'Lab' } as SeamContext['user'] })).toEqual(['cell', 'gene']);
  });

  it('unmounted, the slot refuses again: no credit, no document, no glossary', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const m = await mount({});
    expect(await act(() => m.seams.checkCredit(m.ctx))).toBe(true);
    m.view.unmount();
    expect(await m.seams.checkCredit(m.ctx)).toBe(false);
    expect(await m.seams.createDocumentAndRecord(m.ctx, { mode: 'offline', inputLang: 'English', outputLang: 'English', enableTTS: false, deviceId: null })).toBe(false);
    await expect(m.seams.buildGlossaryTerms(m.ctx)).rejects.toThrow();
    expect(m.navigated).toEqual([]);
  });
});

describe('the open document', () => {
  const list = { status: 200, body: { data: [{ doc_num: 7, doc_name: 'Seven', timestamp: '2026-01-05T09:00:00Z' }, { doc_num: 8, doc_name: 'Eight', timestamp: '2026-01-06T09:00:00Z' }] } };
  const log = (text: string) => ({ status: 200, body: { status: 'success', data: [{ log_data: { transcription: [{ text }], interpretation: [{ text: `${text} (ko)` }] } }] } });
  const title = () => document.querySelector('[data-title]')?.textContent;

  it('gets its title from the list and its transcript from its log; a switch while the log loads shows only the new one', async () => {
    const model = new TranscriptModel({ timestamp: () => '', sessionId: () => '', scheduleFrame: (f) => f() });
    const m = await mount({
      '/api/log/doc': [list],
      '/api/log/doc/log?docNum=7': [log('seven')],
      '/api/log/doc/log?docNum=8': [{ hold: true, ...log('eight') }],
      '/api/log/doc/log?docNum=9': [log('nine')],
      '/api/log/doc/log': [{ status: 200 }],
    }, { docNum: '7', model });
    expect([title(), model.interpretationArray.map((e) => e.text)]).toEqual(['Seven', ['seven (ko)']]);
    await m.openDocument('8');
    expect([title(), model.transcriptionArray]).toEqual(['Eight', []]);
    await m.openDocument('9');
    m.rest.releaseAll();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect([title(), model.transcriptionArray.map((e) => e.text)]).toEqual(['', ['nine']]);
    expect(m.store.get().isTranscriptVisible).toBe(true);
  });
});

describe('minutes charged while recording', () => {
  it('the charge that leaves no minutes stops the recording, opens the dialog and tells the views', async () => {
    const m = await mount({ '/api/user/credit/decrease': [{ status: 200, body: { minLeft: 1 } }, { status: 200, body: { minLeft: 0 } }] }, { docNum: '12' });
    act(() => m.store.set({ isAudioRecording: true }));
    for (let s = 1; s <= 130 && m.store.get().isAudioRecording; s++) {
      act(() => m.store.set({ elapsedSeconds: s }));
      await act(() => vi.advanceTimersByTimeAsync(1000));
    }
    expect(m.rest.to('/api/user/credit/decrease').map((r) => r.body)).toEqual([
      '{"docNum":"12","elapsedMinute":1}', '{"docNum":"12","elapsedMinute":1}',
    ]);
    expect(m.stop).toHaveBeenCalledWith(false);
    expect(m.store.get().elapsedSeconds).toBe(120);
    expect(dialog()).not.toBeNull();
    expect(updates).toEqual([{ minLeft: 1 }, { minLeft: 0 }]);
  });
});
