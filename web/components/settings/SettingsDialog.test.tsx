import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider, uiTexts } from '@/lib/i18n';
import { setStoredToken } from '@/lib/auth/token-store';
import { SettingsDialog } from './SettingsDialog';

vi.mock('next/navigation', () => ({ useRouter: () => ({ replace: () => {}, push: () => {} }) }));

const en = uiTexts.en;

function mediaWidth(wide: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: wide, media: query, addEventListener: () => {}, removeEventListener: () => {} }));
}

function Dialog({ open }: { open: boolean }) {
  return <LanguageProvider><SettingsDialog open={open} onOpenChange={() => {}} user={null} /></LanguageProvider>;
}

async function show(open = true) {
  const view = render(<Dialog open={open} />);
  await act(async () => {});
  return { rerender: async (o: boolean) => { view.rerender(<Dialog open={o} />); await act(async () => {}); } };
}

const dialog = () => document.querySelector('[data-settings-dialog]') as HTMLElement;
const tab = (id: string) => fireEvent.click(document.querySelector(`[data-settings-tab="${id}"]`)!);

// What the service answers for the administrator's address; nothing by default.
let adminAnswer: unknown = null;

beforeEach(() => {
  adminAnswer = null;
  setStoredToken('accessToken', 'access-1');
  vi.stubGlobal('fetch', vi.fn(async (url: string) => {
    const path = new URL(url).pathname;
    if (path === '/api/user/credit') return new Response(JSON.stringify({ minLeft: 40, totalCredits: 80 }), { status: 200 });
    if (path === '/api/user/affiliation/admin' && adminAnswer !== null) return new Response(JSON.stringify(adminAnswer), { status: 200 });
    return new Response('{}', { status: 404 });
  }));
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('the browser settings dialog', () => {
  it.each([[true, 'wide'], [false, 'narrow']])('lists five tabs in order (wide %s) and always opens on the profile', async (wide, layout) => {
    mediaWidth(wide);
    const view = await show();
    expect(dialog().dataset.settingsDialog).toBe(layout);
    expect([...document.querySelectorAll('[data-settings-tab]')].map((b) => b.textContent)).toEqual([
      en.setNavProfile, en.setNavPlan, en.setNavPreferences, en.setNavUse, 'FAQ',
    ]);
    expect(document.querySelector('[data-settings-dialog-close]') !== null).toBe(!wide);
    tab('faq');
    expect(dialog().dataset.settingsTabShown).toBe('faq');
    await view.rerender(false);
    await view.rerender(true);
    expect(dialog().dataset.settingsTabShown).toBe('profile');
  });

  it('opens one accordion item at a time, and closes the open one on a click', async () => {
    mediaWidth(true);
    await show();
    tab('faq');
    const item = (key: string) => document.querySelector(`[data-accordion-item="${key}"]`) as HTMLElement;
    fireEvent.click(item('setFaqNoSoundQ'));
    fireEvent.click(item('setFaqStoreQ'));
    expect([...document.querySelectorAll('[aria-expanded="true"]')].map((b) => b.textContent)).toEqual([en.setFaqStoreQ]);
    expect(document.querySelector('[data-accordion-content]')!.textContent).toBe(en.setFaqStoreA);
    fireEvent.click(item('setFaqStoreQ'));
    expect(document.querySelector('[data-accordion-content]')).toBeNull();
  });

  it('shows the non-subscriber bar with the credits, and follows credit updates while open', async () => {
    mediaWidth(true);
    await show();
    tab('plan');
    const text = () => document.querySelector('[data-credit-text]')?.textContent;
    await vi.waitFor(() => expect(text()).toBe(`40 ${en.setMinLeftSuffix} / 80 ${en.setMinSuffix}`));
    await act(async () => { window.dispatchEvent(new CustomEvent('credit-update', { detail: { minLeft: 20 } })); });
    expect(text()).toBe(`20 ${en.setMinLeftSuffix} / 80 ${en.setMinSuffix}`);
    expect((document.querySelector('[data-credit-bar]') as HTMLElement).style.width).toBe('25%');
  });

  it.each<[string, unknown, string | null]>([
    ['names the administrator the service gives', { data: { adminEmail: 'boss@example.test' } }, 'boss@example.test'],
    ['says "your administrator" when the service names none', { data: { adminEmail: null } }, null],
    ['says "your administrator" for an empty address', { data: { adminEmail: '' } }, null],
  ])('the plan card %s', async (_name, answer, address) => {
    mediaWidth(true);
    adminAnswer = answer;
    await show();
    tab('plan');
    const card = () => document.querySelector('[data-plan-card="non-subscriber"]');
    await vi.waitFor(() => expect(card()?.textContent).toContain(en.setCreditNoticePrefix));
    await act(async () => {});
    const link = card()!.querySelector('a[href^="mailto:"]');
    if (address === null) {
      expect([link, card()!.textContent!.includes(en.setCreditNoticeAdmin)]).toEqual([null, true]);
    } else {
      await vi.waitFor(() => expect(card()!.querySelector('a[href^="mailto:"]')?.getAttribute('href')).toBe(`mailto:${address}`));
    }
  });
});
