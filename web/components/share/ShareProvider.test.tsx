import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionControlBar } from '@/components/control-bar/SessionControlBar';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { createSessionStore, SessionProvider } from '@/lib/session';
import { ShareButton } from './ShareButton';
import { ShareProvider, useShareEntry, type ShareEntry } from './ShareProvider';

let query = new URLSearchParams();
vi.mock('next/navigation', () => ({ useSearchParams: () => query, useRouter: () => ({ push: () => {} }) }));
vi.mock('@/lib/mic-selection/use-mic-devices', () => ({ useMicDevices: () => ({ devices: [], loading: false, refresh: async () => {} }) }));
vi.mock('@/lib/audio-permission/audio-permission-context', () => ({ useAudioPermissionContext: () => ({ permissionState: 'granted' }) }));
const qr = vi.hoisted(() => ({ fail: false }));
vi.mock('@/lib/share/share-qr', async (original) => {
  const real = await original<typeof import('@/lib/share/share-qr')>();
  // jsdom has no canvas: the image itself is checked by decoding the real one elsewhere.
  return { ...real, shareQrDataUrl: async (link: string) => (qr.fail ? Promise.reject(new Error('too long')) : `data:image/png;base64,${btoa(link)}`) };
});

const en = uiTexts.en;
const user = (can_broadcast: boolean): UserProfile => ({
  role: 'user', is_approved: true, email: 'u@example.test', name: 'U', picture: [], affiliation: '', can_broadcast,
});
const SHARE = '/api/share/get-or-create';

beforeAll(() => {
  globalThis.ResizeObserver ??= class { observe() {} unobserve() {} disconnect() {} } as unknown as typeof ResizeObserver;
});
beforeEach(() => {
  resetTokenMemoryForTests();
  setStoredToken('accessToken', 'a1', 86400);
  window.localStorage.setItem('vemora-landing-language', 'en');
  vi.spyOn(window, 'alert').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  qr.fail = false;
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  window.localStorage.clear();
});

async function renderShare(profile: UserProfile, search: string, answers: FakeAnswer[]) {
  query = new URLSearchParams(search);
  const rest = installFakeRest({ [SHARE]: answers });
  render(
    <LanguageProvider>
      <SessionProvider store={createSessionStore()}>
        <ShareProvider user={profile}>
          <ShareButton />
          <SessionControlBar onRecordRoute />
        </ShareProvider>
      </SessionProvider>
    </LanguageProvider>,
  );
  await act(async () => {});
  return rest;
}

const barShare = () => document.querySelector<HTMLButtonElement>('[data-control-bar] [data-share]');
const headerShare = () => document.querySelector<HTMLButtonElement>('button[data-share]:not([data-control-bar] *)');
const dialog = () => document.querySelector('[data-share-dialog]');
const waitFor = async (what: () => unknown) => {
  for (let i = 0; i < 100 && !what(); i++) await act(() => new Promise((r) => setTimeout(r, 10)));
  return what();
};

describe('the share entry', () => {
  it.each([
    { name: 'without can_broadcast, no button in either layout', profile: user(false), search: 'doc_num=7', bar: false, header: false },
    { name: 'with can_broadcast and a document, both', profile: user(true), search: 'doc_num=7', bar: true, header: true },
    { name: 'with can_broadcast but no document, the bar only', profile: user(true), search: '', bar: true, header: false },
  ])('$name', async ({ profile, search, bar, header }) => {
    await renderShare(profile, search, [{ status: 200, body: { shareCode: 'AB12', password: '4821' } }]);
    expect([barShare() !== null, headerShare() !== null]).toEqual([bar, header]);
  });

  it('before any recording shows the start-recording notice and sends no request', async () => {
    const rest = await renderShare(user(true), '', [{ status: 200, body: { shareCode: 'AB12', password: '4821' } }]);
    fireEvent.click(barShare()!);
    expect(document.querySelector('[data-share-start-notice]')?.textContent).toBe(en.lcStartRecordingFirst);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(document.querySelector('[data-share-start-notice]')).toBeNull();
    fireEvent.click(barShare()!);
    fireEvent.click(screen.getByRole('button', { name: en.lcConfirm }));
    expect(document.querySelector('[data-share-start-notice]')).toBeNull();
    expect(rest.to(SHARE)).toEqual([]);
  });

  it('two quick presses send one request; the button is disabled and reads "Creating..." meanwhile', async () => {
    const rest = await renderShare(user(true), 'doc_num=7', [{ hold: true, status: 200, body: { shareCode: 'AB12', password: '4821' } }]);
    fireEvent.click(headerShare()!);
    fireEvent.click(barShare()!);
    fireEvent.click(headerShare()!);
    await act(async () => {});
    expect(rest.to(SHARE)).toHaveLength(1);
    expect(JSON.parse(rest.to(SHARE)[0].body!)).toEqual({ docNum: 7 });
    expect(rest.to(SHARE)[0].headers.authorization).toBe('Bearer a1');
    expect(headerShare()!.textContent).toBe(en.mcCreating);
    expect(barShare()!.disabled).toBe(true);
    act(() => rest.releaseAll());
    expect(await waitFor(dialog)).not.toBeNull();
    expect(barShare()!.disabled).toBe(false);
  });

  it('the link is the page origin\'s viewer with the code and no password', async () => {
    await renderShare(user(true), 'doc_num=7', [{ status: 200, body: { shareCode: 'A B&12', password: '4821' } }]);
    fireEvent.click(barShare()!);
    await waitFor(dialog);
    const link = document.querySelector<HTMLInputElement>('[data-share-link]')!.value;
    expect(link).toBe(`${window.location.origin}/share?code=A+B%2612`);
    expect(new URL(link).searchParams.get('code')).toBe('A B&12');
    expect(link).not.toContain('4821');
    expect(document.querySelector('[data-share-dialog-code]')?.textContent).toBe('A B&12');
    expect(document.querySelector('[data-share-dialog-password]')?.textContent).toBe('4821');
    expect(document.querySelector('[role="dialog"]')?.hasAttribute('data-overlay-interactive')).toBe(true);
  });

  it('two presses within one frame, before the page redraws, still send one request', async () => {
    let entry: ShareEntry | null = null;
    const Probe = () => {
      entry = useShareEntry();
      return null;
    };
    query = new URLSearchParams('doc_num=7');
    const rest = installFakeRest({ [SHARE]: [{ hold: true, status: 200, body: { shareCode: 'AB12', password: '4821' } }] });
    render(<LanguageProvider><ShareProvider user={user(true)}><Probe /></ShareProvider></LanguageProvider>);
    await act(async () => {});
    act(() => {
      entry!.create();
      entry!.create();
    });
    await act(async () => {});
    expect(rest.to(SHARE)).toHaveLength(1);
  });

  it.each([
    { name: 'a non-success status', answers: [{ status: 403, body: { message: 'no broadcast' } }], logged: false },
    { name: 'an answer without a code', answers: [{ status: 200, body: { password: '1' } }], logged: false },
    { name: 'a failed request', answers: [{ fail: 'Failed to fetch' }], logged: true },
  ])('$name alerts the share error and frees the button', async ({ answers, logged }) => {
    await renderShare(user(true), 'doc_num=7', answers as FakeAnswer[]);
    fireEvent.click(headerShare()!);
    await waitFor(() => (window.alert as unknown as { mock: { calls: unknown[] } }).mock.calls.length > 0);
    expect(window.alert).toHaveBeenCalledWith(en.lcShareLinkCreateError);
    expect(dialog()).toBeNull();
    expect(headerShare()!.disabled).toBe(false);
    const logs = (console.error as unknown as { mock: { calls: unknown[][] } }).mock.calls.filter((c) => c[0] === 'Share creation error:');
    expect(logs.length > 0).toBe(logged);
  });

  it('opening again asks again; the QR block shows the PNG, and a QR failure hides only it', async () => {
    const rest = await renderShare(user(true), 'doc_num=7', [{ status: 200, body: { shareCode: 'AB12', password: '4821' } }]);
    fireEvent.click(headerShare()!);
    expect(await waitFor(() => document.querySelector<HTMLImageElement>('[data-share-qr]'))).not.toBeNull();
    expect(document.querySelector<HTMLImageElement>('[data-share-qr]')!.src).toBe(`data:image/png;base64,${btoa(`${window.location.origin}/share?code=AB12`)}`);
    fireEvent.click(document.querySelector('[data-share-dialog-close]')!);
    expect(dialog()).toBeNull();

    qr.fail = true;
    fireEvent.click(headerShare()!);
    await waitFor(() => (console.error as unknown as { mock: { calls: unknown[][] } }).mock.calls.some((c) => c[0] === 'Error generating QR code:'));
    expect(dialog()).not.toBeNull();
    expect(document.querySelector('[data-share-qr-block]')).toBeNull();
    expect(rest.to(SHARE)).toHaveLength(2);
    // A press on the surrounding area closes it.
    fireEvent.mouseDown(document.querySelector('[data-overlay-dialog-backdrop]')!);
    expect(dialog()).toBeNull();
  });

  it('the copy buttons write the link and show the check mark', async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await renderShare(user(true), 'doc_num=7', [{ status: 200, body: { shareCode: 'AB12', password: '4821' } }]);
    fireEvent.click(headerShare()!);
    await waitFor(dialog);
    fireEvent.click(screen.getByRole('button', { name: en.shmCopyShareLink }));
    await act(async () => {});
    expect(writeText).toHaveBeenCalledWith(`${window.location.origin}/share?code=AB12`);
    expect(document.querySelector('[data-share-copy-main]')?.textContent).toBe(en.shmCopied);

    // The link's own copy button: named, and drawn rather than written with a character a font may lack.
    const copyLink = screen.getByRole('button', { name: en.shmCopyLink });
    expect([copyLink.textContent, copyLink.querySelector('svg') !== null]).toEqual(['', true]);
    fireEvent.click(copyLink);
    await act(async () => {});
    expect(writeText).toHaveBeenCalledTimes(2);
    expect(copyLink.querySelector('[data-copied]')).not.toBeNull();
  });
});
