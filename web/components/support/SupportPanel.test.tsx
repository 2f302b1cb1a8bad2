import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SupportInquiry, SupportInquiryDetail } from '@/lib/api/types';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import type { UserProfile } from '@/lib/auth/user-profile';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { SupportPanel } from './SupportPanel';

const en = uiTexts.en;
const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47];
const profile = (role: UserProfile['role'], email: string): UserProfile => ({
  role, is_approved: true, email, name: 'N', picture: [], affiliation: '', can_broadcast: false,
});
const USER = profile('user', 'u@example.test');
const ADMIN = profile('super_admin', 'boss@example.test');
const byUser = { email: 'u@example.test', nickname: 'Ulla' };
const byStaff = { email: 'boss@example.test', nickname: 'Staff' };

const row = (over: Partial<SupportInquiry> = {}): SupportInquiry => ({
  id: 'q1', category: 'bug', status: 'open', user_unread: false, title: 'Crash on start', body: 'It crashes',
  created_at: '2026-01-05T09:00:00Z', updated_at: '2026-01-05T09:00:00Z', author: byUser, ...over,
});
const detail = (over: Partial<SupportInquiryDetail> = {}): SupportInquiryDetail => ({ ...row(), images: [], comments: [], ...over });
const staffReply = { id: 'c1', body: 'Fixed', is_admin_reply: true, author: byStaff, created_at: '2026-01-06T09:00:00Z', images: [] };

const pngFile = (name: string) => new File([new Uint8Array([...PNG_SIGNATURE, 0, 0])], name, { type: 'image/png' });

beforeEach(() => {
  resetTokenMemoryForTests();
  setStoredToken('accessToken', 'a1', 86400);
  window.localStorage.setItem('vemora-landing-language', 'en');
  let n = 0;
  vi.stubGlobal('URL', Object.assign(URL, { createObjectURL: () => `blob:preview-${++n}`, revokeObjectURL: () => {} }));
  // A decoder that knows PNG only: anything else does not decode.
  vi.stubGlobal('createImageBitmap', async (blob: Blob) => {
    const head = await new Promise<Uint8Array>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
      reader.readAsArrayBuffer(blob.slice(0, 4));
    });
    if (PNG_SIGNATURE.some((b, i) => head[i] !== b)) throw new DOMException('undecodable', 'InvalidStateError');
    return { width: 1, height: 1, close() {} };
  });
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  window.localStorage.clear();
});

const $ = (selector: string) => document.querySelector<HTMLElement>(selector);
const $$ = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
const settle = async (what: () => unknown = () => true) => {
  for (let i = 0; i < 100 && !what(); i++) await act(() => new Promise((r) => setTimeout(r, 5)));
  await act(async () => {});
  return what();
};

async function renderPanel(user: UserProfile, script: Record<string, FakeAnswer[]>) {
  const rest = installFakeRest({
    '/api/support/upload-url': [{ status: 200, body: { data: { signedUrl: 'https://storage.test/put/p', path: 'support/p.png' } } }],
    '/put/p': [{ status: 200 }],
    ...script,
  });
  const onUnreadChange = vi.fn();
  render(<LanguageProvider><SupportPanel userData={user} onUnreadChange={onUnreadChange} /></LanguageProvider>);
  await settle(() => !$('[data-support-loading]'));
  return { rest, onUnreadChange };
}

const choose = async (files: File[]) => {
  fireEvent.change($('[data-support-file-input]')!, { target: { files } });
  await settle(() => ($('[data-support-thumb]') || $('[data-support-photo-refused]')) && !$('[data-support-thumb][data-uploading]'));
};

describe('the inquiry list', () => {
  it.each([
    { name: 'a user sees the unread dot and no author', user: USER, rows: [row({ user_unread: true })], text: 'Crash on start', dot: true, author: false },
    { name: 'the super admin sees the author and no dot', user: ADMIN, rows: [row({ user_unread: true })], text: 'Crash on start', dot: false, author: true },
    { name: 'an empty list for a user', user: USER, rows: [], text: en.ovSupportListEmpty, dot: false, author: false },
    { name: 'an empty list for the super admin', user: ADMIN, rows: [], text: en.ovSupportListEmptyAdmin, dot: false, author: false },
    { name: 'a non-list answer counts as empty', user: USER, rows: { not: 'a list' }, text: en.ovSupportListEmpty, dot: false, author: false },
  ])('$name', async ({ user, rows, text, dot, author }) => {
    await renderPanel(user, { '/api/support': [{ status: 200, body: { data: rows } }] });
    expect($('[data-support-panel]')!.textContent).toContain(text);
    expect($('[data-support-unread]') !== null).toBe(dot);
    expect($('[data-support-panel]')!.textContent!.includes(`${en.ovSupportAuthorLabel}: u@example.test`)).toBe(author);
  });

  it('a failed load says so', async () => {
    await renderPanel(USER, { '/api/support': [{ status: 500 }] });
    expect($('[data-support-error]')!.textContent).toBe(en.ovSupportErrLoad);
  });

  it('remote titles and bodies are shown as text, never as markup', async () => {
    const markup = '<img src=x onerror="window.__hit=1"><b>bold</b>';
    await renderPanel(USER, {
      '/api/support': [{ status: 200, body: { data: [row({ title: markup })] } }],
      '/api/support/q1': [{ status: 200, body: { data: detail({ title: markup, comments: [{ ...staffReply, body: markup }] }) } }],
    });
    expect($('[data-support-row-title]')!.textContent).toBe(markup);
    fireEvent.click($('[data-support-row="q1"]')!);
    await settle(() => $('[data-support-detail]'));
    expect($('[data-support-comment-body]')!.textContent).toBe(markup);
    expect($$('[data-support-panel] b, [data-support-panel] img[src="x"]')).toEqual([]);
  });
});

describe('a new inquiry', () => {
  const openForm = async (script: Record<string, FakeAnswer[]> = {}) => {
    const panel = await renderPanel(USER, { '/api/support': [{ status: 200, body: { data: [] } }], ...script });
    fireEvent.click($('[data-support-new]')!);
    return panel;
  };

  it('seven photos at once attach five, say so, and the five paths go with the inquiry', async () => {
    const { rest } = await openForm();
    await choose(Array.from({ length: 7 }, (_, i) => pngFile(`p${i}.png`)));
    expect($$('[data-support-thumb]')).toHaveLength(5);
    expect($('[data-support-too-many]')!.textContent).toBe(en.ovSupportMaxImages);
    expect(rest.to('/put/p').map((r) => [r.method, r.headers.authorization, r.headers['content-type']])).toEqual(
      Array(5).fill(['PUT', undefined, 'image/png']));
    fireEvent.change($('[data-support-title-field]')!, { target: { value: '  Crash  ' } });
    fireEvent.change($('[data-support-body-field]')!, { target: { value: ' It crashes\n' } });
    fireEvent.click($('[data-support-chip="billing"]')!);
    fireEvent.click($('[data-support-submit]')!);
    await settle(() => $('[data-support-empty]'));
    const posted = rest.seen.filter((r) => r.path === '/api/support' && r.method === 'POST');
    expect(posted.map((r) => JSON.parse(r.body!))).toEqual([
      { title: 'Crash', body: 'It crashes', category: 'billing', imagePaths: Array(5).fill('support/p.png'), lang: 'en' },
    ]);
    expect(rest.seen.filter((r) => r.path === '/api/support' && r.method === 'GET')).toHaveLength(2);
  });

  it('a file that is no picture is refused whatever its name or type says', async () => {
    await openForm();
    const fake = new File(['<html>not a picture</html>'], 'photo.png', { type: 'image/png' });
    await choose([fake]);
    await settle(() => $('[data-support-photo-refused]'));
    expect($$('[data-support-thumb]')).toEqual([]);
    expect($('[data-support-photo-refused]')!.textContent).toBe(en.ovSupportPhotoRefused);
  });

  it('pasting a text file into the photo box adds nothing; pasting a picture into the title adds it', async () => {
    await openForm();
    fireEvent.paste($('[data-support-attachments]')!, { clipboardData: { files: [new File(['x'], 'a.txt', { type: 'text/plain' })] } });
    await settle();
    expect($$('[data-support-thumb]')).toEqual([]);
    fireEvent.paste($('[data-support-title-field]')!, { clipboardData: { files: [pngFile('shot.png')] } });
    await settle(() => $('[data-support-thumb]'));
    expect($$('[data-support-thumb]')).toHaveLength(1);
  });

  it.each([
    { name: 'a blank title', title: '   ', body: 'x', error: en.ovSupportErrRequired, posts: 0 },
    { name: 'blank details', title: 'x', body: '\n ', error: en.ovSupportErrRequired, posts: 0 },
    { name: 'a refused submission', title: 'x', body: 'y', error: en.ovSupportErrSubmit, posts: 1 },
  ])('$name gives its message', async ({ title, body, error, posts }) => {
    const { rest } = await openForm({ '/api/support': [{ status: 200, body: { data: [] } }, { status: 400 }] });
    fireEvent.change($('[data-support-title-field]')!, { target: { value: title } });
    fireEvent.change($('[data-support-body-field]')!, { target: { value: body } });
    fireEvent.click($('[data-support-submit]')!);
    await settle(() => $('[data-support-form-error]'));
    expect($('[data-support-form-error]')!.textContent).toBe(error);
    expect(rest.seen.filter((r) => r.path === '/api/support' && r.method === 'POST')).toHaveLength(posts);
  });

  it('the title keeps at most 200 characters', async () => {
    await openForm();
    fireEvent.change($('[data-support-title-field]')!, { target: { value: 'a'.repeat(250) } });
    expect(($('[data-support-title-field]') as HTMLInputElement).value).toBe('a'.repeat(200));
  });
});

describe('an inquiry', () => {
  const closed = detail({ status: 'closed' });
  it.each([
    { name: 'the author before a staff reply', user: USER, shown: detail(), controls: ['edit', 'delete'] },
    { name: 'the author after a staff reply', user: USER, shown: detail({ comments: [staffReply] }), controls: ['delete'] },
    { name: 'the super admin on a user\'s open inquiry', user: ADMIN, shown: detail(), controls: ['close', 'delete'] },
    { name: 'the super admin on a closed inquiry', user: ADMIN, shown: closed, controls: ['reopen', 'delete'] },
    { name: 'another user', user: profile('user', 'other@example.test'), shown: detail(), controls: [] },
  ])('$name: $controls', async ({ user, shown, controls }) => {
    await renderPanel(user, {
      '/api/support': [{ status: 200, body: { data: [row()] } }],
      '/api/support/q1': [{ status: 200, body: { data: shown } }],
    });
    fireEvent.click($('[data-support-row="q1"]')!);
    await settle(() => $('[data-support-detail]'));
    const present = { edit: '[data-support-edit-button]', delete: '[data-support-delete-inquiry]', close: '[data-support-close]', reopen: '[data-support-reopen]' };
    expect(Object.entries(present).filter(([, s]) => $(s)).map(([k]) => k).sort()).toEqual([...controls].sort());
  });

  it('opening it refreshes the unread count at once and its row takes user_unread from the detail', async () => {
    const { onUnreadChange } = await renderPanel(USER, {
      '/api/support': [{ status: 200, body: { data: [row({ user_unread: true })] } }],
      '/api/support/q1': [{ status: 200, body: { data: detail({ status: 'answered', comments: [staffReply] }) } }],
    });
    expect($('[data-support-unread]')).not.toBeNull();
    fireEvent.click($('[data-support-row="q1"]')!);
    await settle(() => $('[data-support-detail]'));
    expect(onUnreadChange).toHaveBeenCalledTimes(1);
    fireEvent.click($('[data-support-back]')!);
    expect($('[data-support-unread]')).toBeNull();
    expect($('[data-support-status]')!.dataset.supportStatus).toBe('answered');
  });

  it('a reply of blanks keeps Send disabled; a reply posts its trimmed text and refreshes the count', async () => {
    const { rest, onUnreadChange } = await renderPanel(ADMIN, {
      '/api/support': [{ status: 200, body: { data: [row()] } }],
      '/api/support/q1': [{ status: 200, body: { data: detail() } }, { status: 200, body: { data: detail({ comments: [staffReply] }) } }],
      '/api/support/q1/comments': [{ status: 200 }],
    });
    fireEvent.click($('[data-support-row="q1"]')!);
    await settle(() => $('[data-support-detail]'));
    expect(($('[data-support-reply-field]') as HTMLTextAreaElement).placeholder).toBe(en.ovSupportReplyPh);
    fireEvent.change($('[data-support-reply-field]')!, { target: { value: '  \n  ' } });
    expect(($('[data-support-send]') as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change($('[data-support-reply-field]')!, { target: { value: ' Fixed \n' } });
    fireEvent.click($('[data-support-send]')!);
    await settle(() => $('[data-support-comment="c1"]'));
    expect(rest.to('/api/support/q1/comments').map((r) => JSON.parse(r.body!))).toEqual([{ body: 'Fixed', imagePaths: [] }]);
    expect(($('[data-support-reply-field]') as HTMLTextAreaElement).value).toBe('');
    expect(onUnreadChange).toHaveBeenCalledTimes(3);
    expect($('[data-support-badge="staff"]')!.textContent).toBe(en.ovSupportAdminBadge);
  });

  it('Send waits while a reply photo uploads', async () => {
    await renderPanel(USER, {
      '/api/support': [{ status: 200, body: { data: [row()] } }],
      '/api/support/q1': [{ status: 200, body: { data: detail() } }],
      '/put/p': [{ hold: true, status: 200 }],
    });
    fireEvent.click($('[data-support-row="q1"]')!);
    await settle(() => $('[data-support-detail]'));
    fireEvent.change($('[data-support-reply-field]')!, { target: { value: 'one more thing' } });
    fireEvent.change($('[data-support-file-input]')!, { target: { files: [pngFile('a.png')] } });
    await settle(() => $('[data-support-thumb][data-uploading]'));
    expect(($('[data-support-send]') as HTMLButtonElement).disabled).toBe(true);
  });
});
