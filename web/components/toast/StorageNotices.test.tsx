import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { reportStorageFailure, resetStorageNoticesForTests } from '@/lib/storage-notices/storage-notices';
import { StorageNotices } from './StorageNotices';
import { Toaster } from './Toaster';

let fake: FakeHost | undefined;
let writable: boolean[];
const checks = () => fake?.commands().filter((c) => c === 'plugin:profile|writable').length ?? 0;

function page() {
  return render(
    <LanguageProvider>
      <StorageNotices />
      <Toaster />
    </LanguageProvider>,
  );
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  resetStorageNoticesForTests();
  localStorage.setItem('vemora-landing-language', 'ko');
  writable = [true, false];
  fake = installFakeHost({ 'plugin:profile|writable': () => writable.shift() ?? false });
});

afterEach(() => {
  cleanup();
  fake?.uninstall();
  localStorage.clear();
  vi.useRealTimers();
});

describe('StorageNotices', () => {
  it('asks the host every 30 s until the profile cannot be written, then tells the user in a toast', async () => {
    page();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(checks()).toBe(1);
    expect(screen.queryByText(uiTexts.ko.lcChangesNotKept)).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(checks()).toBe(2);
    expect(screen.getByText(uiTexts.ko.lcChangesNotKept)).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(checks()).toBe(2);
  });

  it('a check the host fails does not end the watch: the next one still finds the full disk', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const answers: Array<boolean | Error> = [new Error('Command plugin:profile|writable failed: probe'), new Error('again'), true, false];
    fake?.uninstall();
    fake = installFakeHost({
      'plugin:profile|writable': () => {
        const answer = answers.shift();
        if (answer instanceof Error) throw answer;
        return answer ?? false;
      },
    });
    page();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(checks()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(3 * 30_000));
    expect(checks()).toBe(4);
    expect(screen.getByText(uiTexts.ko.lcChangesNotKept)).toBeTruthy();
    expect(warn.mock.calls.filter((c) => String(c[0]).includes('[Storage] the profile folder cannot be checked'))).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(checks()).toBe(4);
    warn.mockRestore();
  });

  it('a second notice while the first shows joins its toast', async () => {
    writable = [false];
    reportStorageFailure('protected-store-unreadable');
    page();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText(uiTexts.ko.lcSignInNotKept)).toBeTruthy();
    expect(screen.getByText(uiTexts.ko.lcChangesNotKept)).toBeTruthy();
  });

  it('outside the desktop shell asks nothing', async () => {
    fake?.uninstall();
    fake = undefined;
    page();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(document.querySelectorAll('[data-state="open"]')).toHaveLength(0);
  });
});
