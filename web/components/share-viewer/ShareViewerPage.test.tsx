import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/lib/i18n';
import type { ShareChannelHandlers, ShareSource } from '@/lib/share/share-source';
import type { StoredRow } from '@/lib/share/viewer-model';
import { ShareViewerPage } from './ShareViewerPage';

let query = new URLSearchParams();
vi.mock('next/navigation', () => ({ useSearchParams: () => query }));
vi.mock('next-themes', () => ({ useTheme: () => ({ resolvedTheme: 'light', setTheme: () => {} }) }));

/** A scripted source that records what the viewer asked for, in order. */
function fakeSource(script: {
  password?: string;
  verify?: () => Promise<boolean>;
  docName?: () => Promise<string>;
  rows?: () => Promise<StoredRow[] | null>;
} = {}) {
  const calls: string[] = [];
  let handlers: ShareChannelHandlers | null = null;
  const source: ShareSource = {
    verify: async (code, password) => {
      calls.push(`verify ${code} ${password}`);
      return script.verify ? script.verify() : password === (script.password ?? '4821');
    },
    documentName: async (code) => {
      calls.push(`info ${code}`);
      return script.docName ? script.docName() : 'Weekly meeting';
    },
    storedRows: async (code) => {
      calls.push(`rows ${code}`);
      return script.rows ? script.rows() : [];
    },
    join: (code, h) => {
      calls.push(`join ${code}`);
      handlers = h;
      return () => calls.push(`leave ${code}`);
    },
  };
  return { source, calls, channel: () => handlers! };
}

async function settle() {
  await act(() => vi.advanceTimersByTimeAsync(0));
  await act(() => vi.advanceTimersByTimeAsync(0));
}

function renderPage(source: ShareSource, search: string) {
  query = new URLSearchParams(search);
  return render(<LanguageProvider><ShareViewerPage source={source} /></LanguageProvider>);
}

const field = () => screen.getByPlaceholderText('0000') as HTMLInputElement;
const errorBox = () => document.querySelector('[data-share-password-error]');
const lineTexts = () => [...document.querySelectorAll('[data-share-line]')].map((el) => ({
  index: Number(el.getAttribute('data-share-line')),
  original: el.querySelector('[data-share-original]')?.textContent,
  translation: el.querySelector('[data-share-translation]')?.textContent ?? null,
}));

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  Object.defineProperty(navigator, 'language', { value: 'ko-KR', configurable: true });
  window.localStorage.setItem('vemora-landing-language', 'en');
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  window.localStorage.clear();
});

describe('the password gate', () => {
  it('without a code stays on the loading view and asks nothing', async () => {
    const { source, calls } = fakeSource();
    renderPage(source, '');
    await settle();
    expect(document.querySelector('[data-share-loading]')?.textContent).toContain('Loading...');
    expect(calls).toEqual([]);
  });

  it.each([
    { name: 'a right 4-character password opens the viewer', pw: '4821', opens: true },
    { name: 'a wrong 4-character password shows the form, emptied, with the error', pw: '1111', opens: false },
  ])('$name', async ({ pw, opens }) => {
    let answer: (ok: boolean) => void = () => {};
    const { source, calls } = fakeSource({ verify: () => new Promise((r) => (answer = r)) });
    renderPage(source, `code=AB12&pw=${pw}`);
    await settle();
    // Only the spinner while the link's password is checked.
    expect(document.querySelector('[data-share-verifying]')?.textContent).toBe('Verifying access…');
    expect(document.querySelector('form')).toBeNull();
    await act(async () => answer(pw === '4821'));
    await settle();
    if (opens) {
      expect(document.querySelector('[data-live-share]')).not.toBeNull();
      expect(calls).toEqual(['verify AB12 4821', 'info AB12', 'rows AB12', 'join AB12']);
    } else {
      expect(field().value).toBe('');
      expect(errorBox()?.getAttribute('data-share-password-error')).toBe('pwmIncorrect');
      expect(calls).toEqual(['verify AB12 1111']);
    }
  });

  it('a 5-character password in the link shows the form with an empty field and sends nothing', async () => {
    const { source, calls } = fakeSource();
    renderPage(source, 'code=AB12&pw=48211');
    await settle();
    expect(field().value).toBe('');
    expect(document.activeElement).toBe(field());
    expect(calls).toEqual([]);
  });

  it('keeps only the digits of an edit, at most four, and enables Access only with four', async () => {
    const { source } = fakeSource();
    renderPage(source, 'code=AB12');
    await settle();
    const access = screen.getByRole('button', { name: 'View session' });
    for (const [typed, kept] of [['1', '1'], ['12', '12'], ['12a', '12'], ['12a3', '123'], ['٣', ''], ['1a2b3c4d5', '1234']]) {
      fireEvent.change(field(), { target: { value: typed } });
      expect(field().value).toBe(kept);
    }
    expect((access as HTMLButtonElement).disabled).toBe(false);
    fireEvent.change(field(), { target: { value: '123' } });
    expect((access as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(document.querySelector('form')!);
    expect(errorBox()?.getAttribute('data-share-password-error')).toBe('pwm4digit');
    // An edit clears the error.
    fireEvent.change(field(), { target: { value: '1234' } });
    expect(errorBox()).toBeNull();
  });

  it('repeated wrong passwords are answered alike and reveal nothing; the right one then opens', async () => {
    const { source, calls } = fakeSource();
    renderPage(source, 'code=AB12');
    await settle();
    for (const wrong of ['0000', '1234', '0000']) {
      fireEvent.change(field(), { target: { value: wrong } });
      fireEvent.click(screen.getByRole('button', { name: 'View session' }));
      await settle();
      expect(errorBox()?.textContent).toBe('Incorrect password. Please try again.');
      expect(field().value).toBe('');
      expect(document.body.textContent).not.toContain('Weekly meeting');
    }
    expect(calls).toEqual(['verify AB12 0000', 'verify AB12 1234', 'verify AB12 0000']);
    fireEvent.change(field(), { target: { value: '4821' } });
    fireEvent.click(screen.getByRole('button', { name: 'View session' }));
    await settle();
    expect(document.querySelector('[data-share-doc-name]')?.textContent).toBe('Weekly meeting');
  });

  it('a failing verification shows the error text and logs it', async () => {
    const { source, calls } = fakeSource({ verify: () => Promise.reject(new TypeError('Failed to fetch')) });
    renderPage(source, 'code=AB12');
    await settle();
    fireEvent.change(field(), { target: { value: '4821' } });
    fireEvent.click(screen.getByRole('button', { name: 'View session' }));
    await settle();
    expect(errorBox()?.getAttribute('data-share-password-error')).toBe('pwmError');
    expect(console.error).toHaveBeenCalledWith('Password verification error:', expect.any(TypeError));
    expect(calls).toEqual(['verify AB12 4821']);
  });
});

describe('the live view', () => {
  const storedRows: StoredRow[] = [
    { doc_num: 3, segment_index: 0, original_text: 'Good morning', timestamp: 't0', ko_translation: '좋은 아침', en_translation: 'Good morning' },
    { doc_num: 3, segment_index: 1, original_text: 'Welcome', timestamp: 't1', ko_translation: '환영합니다' },
  ];

  async function openViewer(script: Parameters<typeof fakeSource>[0] = {}) {
    const fake = fakeSource(script);
    renderPage(fake.source, 'code=AB12&pw=4821');
    await settle();
    await settle();
    return fake;
  }

  it('shows the stored lines at once, types a later translation and ends the pending line', async () => {
    const { channel } = await openViewer({ rows: async () => storedRows });
    expect(lineTexts()).toEqual([
      { index: 0, original: 'Good morning', translation: '좋은 아침' },
      { index: 1, original: 'Welcome', translation: '환영합니다' },
    ]);
    expect(document.querySelector('[data-share-connection]')?.textContent).toBe('Connecting…');
    act(() => channel().onJoined());
    expect(document.querySelector('[data-share-connection]')?.getAttribute('data-share-connection')).toBe('connected');
    expect(document.querySelector('[data-share-live]')).not.toBeNull();

    act(() => channel().onEvent('interim_transcript', { segmentIndex: 2, interimText: 'Let us' }));
    expect(document.querySelector('[data-share-pending]')?.textContent).toBe('Let us');
    act(() => channel().onEvent('new_original', { segmentIndex: 2, originalText: 'Let us begin', timestamp: 't2' }));
    expect(document.querySelector('[data-share-pending]')).toBeNull();
    act(() => channel().onEvent('single_translation_update', { segmentIndex: 2, language: 'ko', translatedText: '시작합시다' }));
    const shown: Array<string | null> = [];
    for (let i = 0; i < 7; i++) {
      shown.push(lineTexts()[2].translation);
      await act(() => vi.advanceTimersByTimeAsync(7));
    }
    expect(shown).toEqual([null, '시', '시작', '시작합', '시작합시', '시작합시다', '시작합시다']);
    expect(lineTexts()[0].translation).toBe('좋은 아침');
  });

  it('rows that come late keep the connecting spinner until then, show without typing, and precede the join', async () => {
    let release: (rows: StoredRow[]) => void = () => {};
    const { calls } = await openViewer({ rows: () => new Promise((r) => (release = r)) });
    expect(document.querySelector('[data-share-connecting]')?.textContent).toBe('Connecting…');
    expect(calls).not.toContain('join AB12');
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(document.querySelector('[data-live-share]')).toBeNull();
    await act(async () => release(storedRows));
    await settle();
    expect(lineTexts().map((l) => l.translation)).toEqual(['좋은 아침', '환영합니다']);
    expect(document.querySelectorAll('[data-typing]')).toHaveLength(0);
    expect(calls.slice(-2)).toEqual(['rows AB12', 'join AB12']);
  });

  it('a code without a session shows the empty list, still joins the channel and takes live lines', async () => {
    const { calls, channel } = await openViewer({ rows: async () => null });
    expect(document.querySelector('[data-share-empty]')?.textContent).toBe(
      'No transcription yetContent will appear here in real time as the session goes on.',
    );
    expect(calls).toContain('join AB12');
    act(() => channel().onEvent('new_translation', { segmentIndex: 0, originalText: 'Hi', timestamp: '', translations: { ko: '안녕' } }));
    expect(lineTexts().map((l) => l.original)).toEqual(['Hi']);
  });

  it('failed info and table reads are logged and leave an empty name and list', async () => {
    await openViewer({ docName: () => Promise.reject(new Error('500')), rows: () => Promise.reject(new Error('table down')) });
    expect(console.error).toHaveBeenCalledWith('Failed to load document info:', expect.any(Error));
    expect(console.error).toHaveBeenCalledWith('Failed to load existing translations:', expect.any(Error));
    expect(document.querySelector('[data-share-doc-name]')?.textContent).toBe('');
    expect(document.querySelector('[data-share-empty]')).not.toBeNull();
  });

  it('an empty document name shows as "Live Share"', async () => {
    await openViewer({ docName: async () => '' });
    expect(document.querySelector('[data-share-doc-name]')?.textContent).toBe('Live Share');
  });

  it('a language without a column of a line shows no translation, and switching types the new language', async () => {
    const { channel } = await openViewer({ rows: async () => storedRows });
    act(() => channel().onEvent('translation_update', { segmentIndex: 1, translations: { ko: '환영합니다', fr: 'Bienvenue' } }));
    fireEvent.change(document.querySelector('[data-share-language]')!, { target: { value: 'en' } });
    await act(() => vi.advanceTimersByTimeAsync(200));
    // Line 0's English equals its original; line 1 has no English.
    expect(lineTexts().map((l) => l.translation)).toEqual([null, null]);
    fireEvent.change(document.querySelector('[data-share-language]')!, { target: { value: 'ko' } });
    expect(lineTexts()[1].translation).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(lineTexts().map((l) => l.translation)).toEqual(['좋은 아침', '환영합니다']);
  });

  it('stays connected when the channel rejoins, and takes the events after it', async () => {
    const { channel } = await openViewer();
    act(() => channel().onJoined());
    act(() => channel().onJoined());
    act(() => channel().onEvent('new_original', { segmentIndex: 0, originalText: 'after the rejoin', timestamp: '' }));
    expect(document.querySelector('[data-share-connection]')?.getAttribute('data-share-connection')).toBe('connected');
    expect(lineTexts().map((l) => l.original)).toEqual(['after the rejoin']);
  });

  it('leaves the channel when the view goes', async () => {
    const { calls } = await openViewer();
    cleanup();
    expect(calls.at(-1)).toBe('leave AB12');
  });

  it('reads the stored text size, steps it and writes it back', async () => {
    window.localStorage.setItem('lc_text_font_size', '44');
    await openViewer({ rows: async () => storedRows });
    expect(document.querySelector('[data-font-size]')?.textContent).toBe('36');
    expect((document.querySelector('[data-share-translation]') as HTMLElement).style.fontSize).toBe('36px');
    fireEvent.click(screen.getByRole('button', { name: 'Decrease font size' }));
    expect(window.localStorage.getItem('lc_text_font_size')).toBe('32');
    expect((document.querySelector('[data-share-original]') as HTMLElement).style.fontSize).toBe('26px');
  });

  it('copies the chosen text, shows the check mark for 2 s, and alerts when the clipboard refuses', async () => {
    const writeText = vi.fn(async (_text: string) => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    vi.spyOn(window, 'alert').mockImplementation(() => {});
    await openViewer({ rows: async () => storedRows });
    const copyButton = () => screen.getAllByRole('button', { name: 'Copy' })[0];
    fireEvent.click(copyButton());
    const toClipboard = () => screen.getByRole('button', { name: 'Copy to Clipboard' }) as HTMLButtonElement;
    fireEvent.click(toClipboard());
    await settle();
    expect(writeText).toHaveBeenLastCalledWith('Good morning\nWelcome\n\n좋은 아침\n환영합니다');
    expect(toClipboard().disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1999));
    expect(toClipboard().disabled).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(toClipboard().disabled).toBe(false);
    fireEvent.click(screen.getByLabelText('Transcription'));
    writeText.mockRejectedValueOnce(new Error('denied'));
    fireEvent.click(toClipboard());
    await settle();
    expect(writeText).toHaveBeenLastCalledWith('Good morning\nWelcome');
    expect(window.alert).toHaveBeenCalledWith('Copy failed.');
  });
});
