import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider } from '@/lib/i18n';
import { BrowserPageHeader, type BrowserPageHeaderProps } from './BrowserPageHeader';

const push = vi.fn();
vi.mock('next/navigation', () => ({ useRouter: () => ({ push }) }));

const COPY_SOURCE = {
  transcripts: [{ text: ' Hello ' }, { text: 'World\n' }],
  interpretations: [{ text: '안녕 ' }, { text: ' 세계' }],
  summary: [] as string[],
};

function header(extra: Partial<BrowserPageHeaderProps> = {}) {
  const props: BrowserPageHeaderProps = {
    title: '',
    onTitleChange: () => {},
    startTime: undefined,
    fontSize: 16,
    onFontSizeChange: () => {},
    mics: [],
    selectedMicId: '',
    onSelectMic: () => {},
    copy: COPY_SOURCE,
    ...extra,
  };
  return render(<LanguageProvider><BrowserPageHeader {...props} /></LanguageProvider>);
}

let writeText: ReturnType<typeof vi.fn>;
beforeEach(() => {
  writeText = vi.fn(async () => {});
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('font size buttons', () => {
  it.each([
    [16, 'Decrease font size', 12],
    [16, 'Increase font size', 20],
    [30, 'Increase font size', 36],
    [30, 'Decrease font size', 28],
    [13, 'Decrease font size', 12],
    [12, 'Decrease font size', 12],
    [46, 'Increase font size', 48],
    [48, 'Increase font size', 48],
  ])('%i, %s: %i', (size, button, expected) => {
    const onFontSizeChange = vi.fn();
    header({ fontSize: size, onFontSizeChange });
    fireEvent.click(screen.getByRole('button', { name: button }));
    expect(onFontSizeChange).toHaveBeenCalledWith(expected);
  });
});

describe('Copy', () => {
  function copyAs(choice: string | null) {
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    if (choice !== null) fireEvent.click(screen.getByRole('radio', { name: choice }));
    fireEvent.click(screen.getByRole('button', { name: 'Copy to Clipboard' }));
  }

  it.each([
    [null, 'Hello\nWorld'],
    ['Transcription', 'Hello\nWorld'],
    ['Interpretation', '안녕\n세계'],
    ['Summary', ''],
    ['All', 'Hello\nWorld\n\n안녕\n세계\n\n'],
  ])('%s writes %j', async (choice, text) => {
    header();
    copyAs(choice);
    await act(async () => {});
    expect(writeText).toHaveBeenCalledWith(text);
  });

  it('shows a check mark for 1000 ms after copying', async () => {
    vi.useFakeTimers();
    header();
    copyAs(null);
    await act(async () => {});
    expect(document.querySelector('[data-copied]')).not.toBeNull();
    act(() => vi.advanceTimersByTime(999));
    expect(document.querySelector('[data-copied]')).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(document.querySelector('[data-copied]')).toBeNull();
    expect(screen.getByRole('button', { name: 'Copy to Clipboard' }).textContent).toBe('Copy to Clipboard');
  });

  it('a refused clipboard gives the alert and no check mark', async () => {
    writeText.mockRejectedValue(new Error('denied'));
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    header();
    copyAs(null);
    await act(async () => {});
    expect(alert).toHaveBeenCalledWith('Copy failed.');
    expect(document.querySelector('[data-copied]')).toBeNull();
  });
});

describe('header controls', () => {
  it('offers the microphone choice only for more than one device with an id', () => {
    const { unmount } = header({ mics: [{ deviceId: 'a', label: 'A' }, { deviceId: ' ', label: 'blank' }] });
    expect(screen.queryByRole('combobox', { name: 'Audio input device' })).toBeNull();
    unmount();
    header({ mics: [{ deviceId: 'a', label: 'A' }, { deviceId: 'b', label: '' }] });
    expect(screen.getByRole('combobox', { name: 'Audio input device' })).not.toBeNull();
  });

  it('Enter leaves the title field; no share button without a share slot; Login without a token', () => {
    header({ title: 'Lecture' });
    const input = screen.getByPlaceholderText('Untitled') as HTMLInputElement;
    input.focus();
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(document.activeElement).not.toBe(input);
    expect(screen.queryByRole('button', { name: 'Share' })).toBeNull();
    expect(screen.getByText('YYYY/MM/DD hh:mm')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Login' }));
    expect(push).toHaveBeenCalledWith('/login');
  });
});
