import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import AppErrorBoundary from './error';
import GlobalErrorBoundary from './global-error';

let fake: FakeHost;
const reload = vi.fn();

beforeEach(() => {
  fake = installFakeHost({ 'plugin:window|show': { error: 'Command plugin:window|show not allowed by ACL' } });
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.stubGlobal('location', { ...window.location, reload });
  reload.mockReset();
});

afterEach(() => {
  cleanup();
  fake.uninstall();
  vi.unstubAllGlobals();
});

describe('AppErrorBoundary', () => {
  it('covers the window with both texts, logs and asks for the window', async () => {
    const error = new Error('boom');
    render(<AppErrorBoundary error={error} reset={() => {}} />);
    const cover = screen.getByRole('alert');
    expect(cover.hasAttribute('data-overlay-interactive')).toBe(true);
    expect(cover.className).toContain('z-[9999]');
    expect(cover.textContent).toContain('문제가 발생했어요. 다시 시도하거나 앱을 재시작해 주세요.');
    expect(cover.textContent).toContain('Something went wrong. Please try again.');
    expect(console.error).toHaveBeenCalledWith('[App Error]', error);
    expect(fake.commands()).toEqual(['plugin:window|show']);
  });

  it.each([
    ['renders the segment again', () => {}, 1, 0],
    ['reloads when that throws', () => { throw new Error('again'); }, 1, 1],
  ])('Retry %s', (_name, resetBody, resets, reloads) => {
    const reset = vi.fn(resetBody);
    render(<AppErrorBoundary error={new Error('boom')} reset={reset} />);
    fireEvent.click(screen.getByRole('button', { name: '다시 시도 / Retry' }));
    expect(reset).toHaveBeenCalledTimes(resets);
    expect(reload).toHaveBeenCalledTimes(reloads);
  });
});

describe('GlobalErrorBoundary', () => {
  it('renders a document of its own with both texts', () => {
    const html = renderToStaticMarkup(<GlobalErrorBoundary error={new Error('boom')} reset={() => {}} />);
    expect(html).toMatch(/^<html lang="en">(<head><\/head>)?<body style="[^"]*background:#fafafa/);
    expect(html).toContain('문제가 발생했어요. 앱을 다시 시작해 주세요.');
    expect(html).toContain('Something went wrong. Please restart the app.');
    expect(html).toContain('다시 시도 / Retry');
  });
});
