import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useEscapeStack } from '@/lib/hooks/use-escape-stack';
import { LanguageProvider } from '@/lib/i18n';
import { CopyPopover } from './copy-popover';

const CHOICES = [{ value: 'a', label: 'A' }, { value: 'b', label: 'B' }] as const;

/** A dialog beneath the popover that closes by Escape through the page's stack. */
function Underneath({ onEscape }: { onEscape: () => void }) {
  useEscapeStack(true, onEscape);
  return (
    <div>
      <p>outside</p>
      <CopyPopover marker="data-test-copy" choices={CHOICES} initialChoice="a" textOf={(c) => c} failedText="lcCopyFailed" copiedMs={1000} />
    </div>
  );
}

function renderPopover(onEscape = vi.fn()) {
  const view = render(<LanguageProvider><Underneath onEscape={onEscape} /></LanguageProvider>);
  fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
  return view;
}
const popover = () => screen.queryByRole('dialog');
function press(target: Element) {
  fireEvent.pointerDown(target);
  fireEvent.mouseDown(target);
  fireEvent.pointerUp(target);
  fireEvent.mouseUp(target);
  fireEvent.click(target);
}
const escape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });

beforeEach(() => {
  Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(async () => {}) }, configurable: true });
});
afterEach(() => {
  cleanup();
  // The timer spies wrap the fake clock: they go first, or the fake one would stay.
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('CopyPopover', () => {
  it('clears the check mark\'s timer when unmounted while it shows', async () => {
    vi.useFakeTimers();
    const set = vi.spyOn(globalThis, 'setTimeout');
    const clear = vi.spyOn(globalThis, 'clearTimeout');
    const view = renderPopover();
    fireEvent.click(screen.getByRole('button', { name: 'Copy to Clipboard' }));
    await act(async () => {});
    const started = set.mock.calls.findIndex(([, ms]) => ms === 1000);
    expect(started).toBeGreaterThanOrEqual(0);
    view.unmount();
    expect(clear).toHaveBeenCalledWith(set.mock.results[started].value);
  });

  it('a second copy starts the check mark\'s time anew', async () => {
    vi.useFakeTimers();
    renderPopover();
    const copy = () => fireEvent.click(screen.getByRole('button', { name: 'Copy to Clipboard' }));
    copy();
    await act(async () => {});
    act(() => vi.advanceTimersByTime(600));
    copy();
    await act(async () => {});
    act(() => vi.advanceTimersByTime(600));
    expect(document.querySelector('[data-copied]')).not.toBeNull();
    act(() => vi.advanceTimersByTime(400));
    expect(document.querySelector('[data-copied]')).toBeNull();
  });

  it('Escape closes the popover only, and the next one the dialog beneath', async () => {
    const onEscape = vi.fn();
    renderPopover(onEscape);
    expect(popover()).not.toBeNull();
    escape();
    await waitFor(() => expect(popover()).toBeNull());
    expect(onEscape).not.toHaveBeenCalled();
    escape();
    expect(onEscape).toHaveBeenCalledTimes(1);
  });

  it('a press outside closes it, a press inside does not', async () => {
    renderPopover();
    // The outside press is watched from the moment after opening.
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    press(screen.getByRole('radio', { name: 'B' }));
    await act(async () => {});
    expect(popover()).not.toBeNull();
    press(screen.getByText('outside'));
    await waitFor(() => expect(popover()).toBeNull());
  });
});
