import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { UpdateDialog } from './UpdateDialog';

const en = uiTexts.en;
const UPDATE = { rid: 1, currentVersion: '0.7.0', version: '0.8.0', date: null, body: 'Faster captions', rawJson: {} };

let fake: FakeHost | undefined;
/** The running install: its progress channel, and how to end it. */
let install: { onEvent: string; resolve: () => void; reject: (message: string) => void } | null;
let installs: number;

function host(check: unknown = UPDATE) {
  install = null;
  installs = 0;
  fake = installFakeHost({
    'plugin:updater|check': { value: check },
    'plugin:updater|download_and_install': (args) =>
      new Promise((resolve, reject) => {
        installs++;
        install = { onEvent: (args as { onEvent: string }).onEvent, resolve: () => resolve(null), reject };
      }),
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  fake?.uninstall();
  fake = undefined;
  vi.useRealTimers();
});

async function flush() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

async function mountAndWait(ms = 1500) {
  const view = render(<LanguageProvider><UpdateDialog /></LanguageProvider>);
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
  await flush();
  return view;
}

const updateButton = () => screen.getByRole('button', { name: en.apUpdate }) as HTMLButtonElement;
const cancelButton = () => screen.getByRole('button', { name: en.apCancel }) as HTMLButtonElement;
const statusText = () => document.querySelector('[data-update-status]')?.textContent ?? null;

async function send(event: unknown) {
  await act(async () => fake!.emit(install!.onEvent, event));
}

describe('the start-up update prompt', () => {
  it('asks 1500 ms after it mounts and offers the found version with its notes', async () => {
    host();
    await mountAndWait(1499);
    expect(fake!.commands()).toEqual([]);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    await flush();
    expect(fake!.commands()).toEqual(['plugin:updater|check']);
    const dialog = screen.getByRole('dialog', { name: en.apUpdateAvailableTitle });
    expect(dialog.textContent).toContain(`${en.apNewVersionAvailablePrefix} v0.8.0 ${en.apNewVersionAvailableSuffix}`);
    expect(dialog.textContent).toContain('Faster captions');
    expect(dialog.hasAttribute('data-overlay-interactive')).toBe(true);
    expect(statusText()).toBeNull();
  });

  it('unmounted before the delay, it asks nobody', async () => {
    host();
    const view = render(<LanguageProvider><UpdateDialog /></LanguageProvider>);
    await act(async () => {
      vi.advanceTimersByTime(1000);
    });
    view.unmount();
    await act(async () => {
      vi.advanceTimersByTime(5000);
    });
    expect(fake!.commands()).toEqual([]);
  });

  it.each([
    ['no update', () => host(null)],
    ['a failed check', () => {
      fake = installFakeHost({ 'plugin:updater|check': { error: 'the update feed answered HTTP 500' } });
    }],
    ['outside the desktop shell', () => {}],
  ])('%s shows nothing', async (_name, arrange) => {
    arrange();
    const view = await mountAndWait();
    expect(view.container.innerHTML).toBe('');
    expect(document.querySelector('[data-update-prompt]')).toBeNull();
  });

  it('Cancel hides it for the rest of the page', async () => {
    host();
    await mountAndWait();
    fireEvent.click(cancelButton());
    expect(document.querySelector('[data-update-prompt]')).toBeNull();
    await act(async () => {
      vi.advanceTimersByTime(10000);
    });
    expect(document.querySelector('[data-update-prompt]')).toBeNull();
  });

  it.each<[string, unknown[], string]>([
    ['an unknown length shows the whole megabytes', [{ event: 'Started', data: {} }], `${en.apDownloadingSize} (0MB)`],
    ['whole megabytes, rounded down', [{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 3.9 * 1048576 } }],
      `${en.apDownloadingSize} (3MB)`],
    ['2.5 of 10 MB', [{ event: 'Started', data: { contentLength: 10485760 } }, { event: 'Progress', data: { chunkLength: 2621440 } }],
      `${en.apDownloadPct} 25%`],
    ['installing', [{ event: 'Started', data: { contentLength: 10 } }, { event: 'Finished' }], en.apInstalling],
  ])('status line: %s', async (_name, events, line) => {
    host();
    await mountAndWait();
    fireEvent.click(updateButton());
    await flush();
    for (const event of events) await send(event);
    expect(statusText()).toBe(line);
    expect(document.querySelector('[data-update-status]')!.className).toContain('text-sky-300');
    expect(updateButton().disabled).toBe(true);
    expect(cancelButton().disabled).toBe(true);
  });

  it('two quick presses start one install; after an error, cut to 60 characters, Update works again', async () => {
    host();
    await mountAndWait();
    fireEvent.click(updateButton());
    fireEvent.click(updateButton());
    await flush();
    fireEvent.click(updateButton());
    await flush();
    expect(installs).toBe(1);

    const message = 'x'.repeat(59) + 'YZ' + 'w'.repeat(139);
    await act(async () => install!.reject(message));
    await flush();
    expect(statusText()).toBe(`${en.apUpdateErrorPrefix} ${'x'.repeat(59)}Y`);
    expect(document.querySelector('[data-update-status]')!.className).toContain('text-red-400');
    expect(updateButton().disabled).toBe(false);

    fireEvent.click(updateButton());
    await flush();
    expect(installs).toBe(2);
    expect(statusText()).toBeNull();
  });
});
