import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { MicVoiceLockDialog } from './MicVoiceLockDialog';

afterEach(cleanup);

describe('the microphone voice lock dialog', () => {
  it.each([
    ['its button', () => fireEvent.click(screen.getByRole('button', { name: uiTexts.en.lcConfirm }))],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
    ['a click outside', () => fireEvent.mouseDown(document.querySelector('[data-overlay-dialog-backdrop]')!)],
  ])('explains the lock and closes by %s', async (_, close) => {
    const onClose = vi.fn();
    render(<LanguageProvider><MicVoiceLockDialog open onClose={onClose} /></LanguageProvider>);
    await act(async () => {});
    const dialog = screen.getByRole('dialog', { name: uiTexts.en.lcMicTtsLockedTitle });
    expect(dialog.textContent).toContain(uiTexts.en.lcMicTtsLockedBody);
    close();
    expect(onClose).toHaveBeenCalledOnce();
  });
});
