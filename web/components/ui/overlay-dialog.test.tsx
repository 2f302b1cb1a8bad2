import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import { OverlayDialog } from './overlay-dialog';

afterEach(() => {
  cleanup();
  delete window.__VEMORA_HOST__;
});

function open(onOpenChange = vi.fn()) {
  render(
    <OverlayDialog open onOpenChange={onOpenChange} label="Settings">
      <button type="button">inside</button>
    </OverlayDialog>,
  );
  const dialog = screen.getByRole('dialog', { name: 'Settings' });
  return { dialog, backdrop: document.querySelector<HTMLElement>('[data-overlay-dialog-backdrop]')!, onOpenChange };
}

describe('the overlay dialog', () => {
  it.each([
    ['in the desktop shell the backdrop is clear', true, 'bg-transparent'],
    ['in a browser it darkens the page to 80 % black', false, 'bg-black/80'],
  ])('%s', (_name, shell, backdropClass) => {
    if (shell) installFakeHost();
    const { dialog, backdrop } = open();
    expect(backdrop.classList.contains(backdropClass)).toBe(true);
    // An open dialog takes the whole window's mouse; its backdrop never drags the window.
    expect(backdrop.hasAttribute('data-overlay-interactive')).toBe(true);
    expect(backdrop.hasAttribute('data-no-drag')).toBe(true);
    expect(dialog.hasAttribute('data-overlay-interactive')).toBe(true);
  });

  it('closes on a press on the backdrop and on Escape, not on a press inside', () => {
    const { dialog, backdrop, onOpenChange } = open();
    fireEvent.mouseDown(dialog);
    fireEvent.mouseDown(screen.getByText('inside'));
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.mouseDown(backdrop);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onOpenChange.mock.calls).toEqual([[false], [false]]);
  });

  it('a press on an empty part of the content moves the window in the shell', async () => {
    const host = installFakeHost();
    const { dialog } = open();
    fireEvent.mouseDown(dialog, { button: 0 });
    await vi.waitFor(() => expect(host.commands()).toContain('plugin:window|start_dragging'));
  });
});
