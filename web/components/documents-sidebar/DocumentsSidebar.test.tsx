import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { DocumentsSidebar, type SessionRelease } from './DocumentsSidebar';
import { PageHeaderSidebarToggle, SidebarFrameProvider } from './sidebar-frame';

const push = vi.fn();
const route = { pathname: '/r', query: 'doc_num=2' };
vi.mock('next/navigation', () => ({
  useRouter: () => ({ push }),
  usePathname: () => route.pathname,
  useSearchParams: () => new URLSearchParams(route.query),
}));
const toasts: unknown[] = [];
vi.mock('@/lib/toast/toast-store', () => ({ toast: (fields: unknown) => toasts.push(fields) }));

const DOC = '/api/log/doc';
const CREDIT = '/api/user/credit';
const DOCS = [
  { doc_num: 3, doc_name: 'Newest', timestamp: new Date(2026, 2, 9, 10).toISOString() },
  { doc_num: 2, doc_name: '', timestamp: new Date(2026, 1, 1, 10).toISOString() },
];
const USER = { role: 'user', name: 'Kim', picture: [], is_approved: true } as unknown as UserProfile;

let host: FakeHost;
beforeEach(() => {
  resetTokenMemoryForTests();
  host = installFakeHost();
  setStoredToken('accessToken', 'a1', 86400);
  push.mockReset();
  toasts.length = 0;
  route.pathname = '/r';
  route.query = 'doc_num=2';
  vi.spyOn(console, 'error').mockImplementation(() => {});
  Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1440 });
});
afterEach(() => {
  cleanup();
  host.uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function renderSidebar(script: Record<string, FakeAnswer[]>, options: { user?: UserProfile | null; release?: SessionRelease } = {}) {
  const rest = installFakeRest({ [CREDIT]: [{ status: 200, body: { minLeft: 1234, totalCredits: 0 } }], ...script });
  const release = options.release ?? { current: null };
  render(
    <LanguageProvider>
      <SidebarFrameProvider>
        <PageHeaderSidebarToggle />
        <DocumentsSidebar user={options.user === undefined ? USER : options.user} release={release} onToggleSettings={() => {}} />
      </SidebarFrameProvider>
    </LanguageProvider>,
  );
  await act(async () => {});
  return rest;
}
const entries = () => [...document.querySelectorAll<HTMLElement>('[data-flow-entry]')];
const titles = () => entries().map((e) => e.querySelector('[data-flow-title]')!.textContent);
const sidebar = () => document.querySelector('[data-documents-sidebar]');

describe('the documents sidebar', () => {
  it('lists the flows with their dates, an empty title as an empty line, and the minutes left', async () => {
    await renderSidebar({ [DOC]: [{ status: 200, body: { data: DOCS } }] });
    await waitFor(() => expect(titles()).toEqual(['Newest', '']));
    expect(entries()[0].textContent).toContain('Mar 9, 2026');
    expect(entries()[1].querySelector('a')!.getAttribute('href')).toBe('/r?doc_num=2');
    // No total yet: the line divides by one.
    await waitFor(() => expect(document.querySelector('[data-credit-line]')!.textContent).toBe('1,234 min left / 1 min'));
    expect(document.querySelector('[data-sidebar-section="history"] summary')!.textContent).toBe('Flow History');
    expect(document.querySelector('[data-admin-link]')).toBeNull();
  });

  it.each([
    ['admin', true],
    ['super_admin', true],
    ['user', false],
  ])('a %s sees the administration link: %s', async (role, shown) => {
    await renderSidebar({ [DOC]: [{ status: 200, body: { data: [] } }] }, { user: { ...USER, role } as UserProfile });
    expect(document.querySelector('[data-admin-link]') !== null).toBe(shown);
    expect(entries()).toEqual([]);
  });

  it('reloads on a title change; a failure in transit keeps the list, a refusal empties it', async () => {
    const rest = await renderSidebar({
      [DOC]: [{ status: 200, body: { data: DOCS } }, { fail: 'Failed to fetch' }, { status: 500, body: { message: 'down' } }],
    });
    await waitFor(() => expect(titles()).toEqual(['Newest', '']));
    act(() => void window.dispatchEvent(new CustomEvent('doc-list-update', { detail: { docNum: '3', title: 'x' } })));
    await waitFor(() => expect(rest.to(DOC)).toHaveLength(2));
    await act(async () => {});
    expect(titles()).toEqual(['Newest', '']);
    act(() => void window.dispatchEvent(new CustomEvent('doc-list-update', { detail: { docNum: '3', title: 'x' } })));
    await waitFor(() => expect(titles()).toEqual([]));
  });

  it.each<[string, FakeAnswer, number, string[], string[], number]>([
    ['the open flow goes and the page returns to "/"', { status: 200, body: { status: 'success' } }, 1, ['Newest'], ['/'], 0],
    ['another flow only leaves the list', { status: 200, body: { status: 'success' } }, 0, [''], [], 0],
    ['a refusal keeps the list and tells the user', { status: 500 }, 1, ['Newest', ''], [], 1],
  ])('delete: %s', async (_name, answer, index, left, pushed, told) => {
    await renderSidebar({ [DOC]: [{ status: 200, body: { data: DOCS } }] });
    await waitFor(() => expect(entries()).toHaveLength(2));
    const rest = installFakeRest({ [DOC]: [answer] });
    fireEvent.click(entries()[index].querySelector('[data-flow-delete]')!);
    expect(screen.getByRole('dialog').textContent).toContain(uiTexts.en.hsDeleteFlowTitle);
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await act(async () => {});
    expect(titles()).toEqual(left);
    expect(push.mock.calls.map((c) => c[0])).toEqual(pushed);
    expect(toasts).toHaveLength(told);
    expect(rest.to(DOC).map((r) => `${r.method} ${r.body}`)).toEqual([`DELETE {"docNum":${DOCS[index].doc_num}}`]);
  });

  it('while the open flow records, its delete button is disabled; another flow may go', async () => {
    await renderSidebar({ [DOC]: [{ status: 200, body: { data: DOCS } }] });
    await waitFor(() => expect(entries()).toHaveLength(2));
    const button = (i: number) => entries()[i].querySelector<HTMLButtonElement>('[data-flow-delete]')!;
    act(() => void window.dispatchEvent(new CustomEvent('lc-recording-changed', { detail: { recording: true } })));
    expect([button(0).disabled, button(1).disabled]).toEqual([false, true]);
    act(() => void window.dispatchEvent(new CustomEvent('lc-recording-changed', { detail: { recording: false } })));
    expect(button(1).disabled).toBe(false);
  });

  it('a new flow releases the session, then goes to "/"; on "/" it is disabled', async () => {
    const steps: string[] = [];
    const release: SessionRelease = { current: async () => void steps.push('released') };
    await renderSidebar({ [DOC]: [{ status: 200, body: { data: [] } }] }, { release });
    fireEvent.click(document.querySelector('[data-start-new-flow]')!);
    await waitFor(() => expect(push).toHaveBeenCalledWith('/'));
    expect(steps).toEqual(['released']);
    cleanup();
    route.pathname = '/';
    await renderSidebar({ [DOC]: [{ status: 200, body: { data: [] } }] });
    expect((document.querySelector('[data-start-new-flow]') as HTMLButtonElement).disabled).toBe(true);
  });

  it('narrow windows: a sheet closed at start, opened by Ctrl+B or the page header toggle', async () => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1000 });
    await renderSidebar({ [DOC]: [{ status: 200, body: { data: [] } }] });
    expect(sidebar()).toBeNull();
    fireEvent.keyDown(window, { key: 'b', ctrlKey: true });
    expect(document.querySelector('[data-sidebar-sheet] [data-documents-sidebar]')).not.toBeNull();
    fireEvent.mouseDown(document.querySelector('[data-sidebar-scrim]')!);
    expect(sidebar()).toBeNull();
    fireEvent.click(document.querySelector('[data-sidebar-toggle]')!);
    expect(sidebar()).not.toBeNull();
  });

  it('wide windows: open at start, Cmd+B closes it and the page header offers the toggle', async () => {
    await renderSidebar({ [DOC]: [{ status: 200, body: { data: [] } }] });
    expect(sidebar()).not.toBeNull();
    expect(document.querySelectorAll('[data-sidebar-toggle]')).toHaveLength(1);
    fireEvent.keyDown(window, { key: 'B', metaKey: true });
    expect(sidebar()).toBeNull();
    expect(document.querySelectorAll('[data-sidebar-toggle]')).toHaveLength(1);
  });
});
