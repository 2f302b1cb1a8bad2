import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioPermissionProvider } from '@/components/providers/AudioPermissionProvider';
import { AuthError } from '@/lib/auth/auth-error';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { clearTokens, getStoredToken, resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';
import type { LectureCaptionProps } from '@/lib/overlay/start-settings';
import { LanguageProvider } from '@/lib/i18n/LanguageProvider';

const router = vi.hoisted(() => ({ replace: vi.fn(), push: vi.fn() }));
vi.mock('next/navigation', () => ({ useRouter: () => router, usePathname: () => '/', useSearchParams: () => new URLSearchParams() }));
// What the main application component receives.
const received = vi.hoisted(() => [] as LectureCaptionProps[]);
vi.mock('@/components/lecture-caption/LectureCaption', () => ({
  default: (props: LectureCaptionProps) => {
    received.push(props);
    return <p>session</p>;
  },
}));

// The gate's own user load, replaceable per test so that it can fail at a chosen moment.
const gateLoad = vi.hoisted(() => ({ next: null as null | (() => Promise<UserProfile>) }));
vi.mock('./load-user-profile', async (importOriginal) => {
  const real = await importOriginal<typeof import('./load-user-profile')>();
  return {
    loadUserProfile: () => {
      const next = gateLoad.next;
      gateLoad.next = null;
      return (next ?? real.loadUserProfile)();
    },
  };
});

import { OverlayLayout } from './OverlayLayout';

const approved: UserProfile = {
  role: 'user', is_approved: true, email: 'u@example.test', name: 'U', picture: [], affiliation: '', can_broadcast: false,
};

function visit(search: string, auth: FakeAnswer[] = [{ status: 200, body: { data: approved } }]) {
  window.history.replaceState(null, '', `/r${search}`);
  const rest = installFakeRest({ '/api/auth': auth });
  render(
    <LanguageProvider>
      <AudioPermissionProvider>
        <OverlayLayout>{null}</OverlayLayout>
      </AudioPermissionProvider>
    </LanguageProvider>,
  );
  return rest;
}

beforeEach(() => {
  resetTokenMemoryForTests();
  localStorage.clear();
  received.length = 0;
  router.replace.mockReset();
  gateLoad.next = null;
  setStoredToken('accessToken', 'a1', 86400);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the start settings handed to the session', () => {
  const saved = { mode: 'online', inputLang: '한국어', outputLang: 'English', enableTTS: false, isFullscreenMode: false };
  const cases: Array<[string, string, unknown, Omit<LectureCaptionProps, 'userData'>]> = [
    ['a query with rec takes the query, all unset, and ignores the saved settings', '?doc_num=7&rec=true', saved, {}],
    ['a query with only enableTTS takes the saved settings', '?enableTTS=true', saved,
      { initialMode: 'online', selectedInputLanguage: '한국어', selectedOutputLanguage: 'English', initialEnableTTS: false }],
    ['the query keys map to their settings', '?mode=offline&inputLang=Deutsch&enableTTS=yes', saved,
      { initialMode: 'offline', selectedInputLanguage: 'Deutsch', initialEnableTTS: false }],
    ['enableTTS=true from the query', '?outputLang=日本語&enableTTS=true', saved,
      { selectedOutputLanguage: '日本語', initialEnableTTS: true }],
    ['empty saved languages stay unset', '', { mode: '', inputLang: '', outputLang: 'English' },
      { selectedOutputLanguage: 'English' }],
    ['no query and nothing saved', '', undefined, {}],
  ];
  it.each(cases)('%s', async (_name, search, stored, expected) => {
    if (stored !== undefined) localStorage.setItem('lc_last_settings', JSON.stringify(stored));
    visit(search);
    await screen.findByText('session');
    const { userData, sessionRelease: _release, ...settings } = received.at(-1)! as LectureCaptionProps & { sessionRelease?: unknown };
    expect(settings).toEqual(expected);
    expect(userData).toEqual(approved);
  });

  it('an unreadable saved record leaves them unset and says so', async () => {
    localStorage.setItem('lc_last_settings', '{mode:');
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    visit('');
    await screen.findByText('session');
    const { userData: _user, sessionRelease: _release, ...settings } = received.at(-1)! as LectureCaptionProps & { sessionRelease?: unknown };
    expect(settings).toEqual({});
    expect(errors.mock.calls.some((c) => c[0] === 'Failed to load settings from localStorage:')).toBe(true);
  });
});

describe('the user gate', () => {
  it('an unapproved user is sent to the pending-approval page', async () => {
    visit('', [{ status: 200, body: { data: { ...approved, is_approved: false } } }]);
    await waitFor(() => expect(router.replace).toHaveBeenCalledWith('/pending-approval'));
    expect(received).toHaveLength(0);
  });

  it('a failed load after the guard passed shows the retry screen, and Retry loads again', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    // The guard's load and the gate's run side by side: the first answer goes to whichever asked first.
    const rest = visit('', [{ status: 200, body: { data: approved } }, { status: 404 }, { status: 200, body: { data: approved } }]);
    await screen.findByText('다시 시도 / Retry');
    expect(screen.getByText('Couldn’t connect. Check your network and try again.')).toBeTruthy();
    expect(screen.getByRole('alert').hasAttribute('data-overlay-interactive')).toBe(true);
    expect(errors).toHaveBeenCalledWith('Failed to get user profile:', new Error('HTTP error! status: 404'));
    await act(async () => fireEvent.click(screen.getByText('다시 시도 / Retry')));
    await screen.findByText('session');
    expect(rest.seen.filter((r) => r.path === '/api/auth')).toHaveLength(3);
    expect(getStoredToken('accessToken')).toBe('a1');
  });

  // In a browser the gate's own way out is the landing page, the guard's the login page.
  it('signed out, the guard fails first and a later failure of the gate keeps the user on the login page', async () => {
    clearTokens();
    let fail!: (error: unknown) => void;
    gateLoad.next = () => new Promise((_, reject) => {
      fail = reject;
    });
    visit('');
    await waitFor(() => expect(router.replace).toHaveBeenCalledWith('/login'));
    await act(async () => fail(new AuthError('No valid token available')));
    expect(router.replace.mock.calls).toEqual([['/login']]);
  });

  it('a sign-out that only the gate meets sends the user to the not-logged-in route', async () => {
    gateLoad.next = () => Promise.reject(new AuthError('No valid token available'));
    visit('');
    await waitFor(() => expect(router.replace).toHaveBeenCalledWith('/landing'));
    expect(router.replace.mock.calls).toEqual([['/landing']]);
  });
});
