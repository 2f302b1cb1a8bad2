import { act, cleanup, render, screen } from '@testing-library/react';
import { renderToString } from 'react-dom/server';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LanguageProvider, useLanguage } from './LanguageProvider';
import { languageStorageKey } from './language-choice';
import type { UiLanguage } from './types';

let controls: ReturnType<typeof useLanguage>;
function Probe() {
  controls = useLanguage();
  return <p data-testid="probe">{`${controls.language}|${controls.t('lcCancel')}`}</p>;
}

function setBrowserLanguages(language: string, languages: string[] = [language]) {
  vi.spyOn(window.navigator, 'language', 'get').mockReturnValue(language);
  vi.spyOn(window.navigator, 'languages', 'get').mockReturnValue(languages);
}

function mountedLanguage(): string {
  render(
    <LanguageProvider>
      <Probe />
    </LanguageProvider>,
  );
  return screen.getByTestId('probe').textContent!.split('|')[0];
}

beforeEach(() => window.localStorage.clear());
afterEach(cleanup);

describe('LanguageProvider', () => {
  it.each([
    ['a stored "ko"', 'ko', 'en-US', [], 'ko'],
    ['a stored "fr", ignored for the browser language', 'fr', 'ja-JP', [], 'ja'],
    ['browser zh-TW', null, 'zh-TW', [], 'zh'],
    ['browser pt-BR', null, 'pt-BR', [], 'en'],
    ['browser KO-kr in capitals', null, 'KO-kr', [], 'ko'],
    ['no primary language, the first preferred one', null, '', ['vi-VN', 'en'], 'vi'],
    ['no browser language at all', null, '', [], 'en'],
  ] as const)('starts from %s', (_, stored, browser, preferred, expected) => {
    if (stored !== null) window.localStorage.setItem(languageStorageKey, stored);
    setBrowserLanguages(browser, [...preferred]);
    expect(mountedLanguage()).toBe(expected);
    expect(window.localStorage.getItem(languageStorageKey)).toBe(stored);
  });

  it('renders nothing before the language is settled', () => {
    expect(renderToString(<LanguageProvider><Probe /></LanguageProvider>)).toBe('');
  });

  it('switches every text at once, stores the choice and keeps the lookup until the language changes', () => {
    setBrowserLanguages('en-US');
    mountedLanguage();
    const englishLookup = controls.t;
    expect(controls.t('pgTitle')).toBe('Permissions needed');
    expect(controls.t('setPlanRenewsOn', { date: '2025. 1. 2.' })).toBe('Renews on 2025. 1. 2.');

    act(() => controls.setLanguage('ja'));
    expect(screen.getByTestId('probe').textContent).toBe('ja|キャンセル');
    expect(window.localStorage.getItem(languageStorageKey)).toBe('ja');
    expect(controls.t).not.toBe(englishLookup);

    const japaneseLookup = controls.t;
    act(() => controls.setLanguage('ja'));
    expect(controls.t).toBe(japaneseLookup);

    cleanup();
    setBrowserLanguages('ko-KR');
    expect(mountedLanguage()).toBe('ja');
  });

  it('keeps working when local storage refuses reads and writes', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    setBrowserLanguages('vi-VN');
    expect(mountedLanguage()).toBe('vi');
    act(() => controls.setLanguage('ko'));
    expect(screen.getByTestId('probe').textContent).toBe('ko|취소');
  });

  it('a provider inside another one (the login page’s) switches the whole interface at once', () => {
    setBrowserLanguages('en-US');
    let inner: ReturnType<typeof useLanguage> | undefined;
    function InnerProbe() {
      inner = useLanguage();
      return <p data-testid="inner">{inner.t('lcCancel')}</p>;
    }
    render(
      <LanguageProvider>
        <Probe />
        <LanguageProvider>
          <InnerProbe />
        </LanguageProvider>
      </LanguageProvider>,
    );
    act(() => inner!.setLanguage('ko'));
    expect(screen.getByTestId('inner').textContent).toBe('취소');
    expect(screen.getByTestId('probe').textContent).toBe('ko|취소');
    expect(window.localStorage.getItem(languageStorageKey)).toBe('ko');
  });

  it('refuses to be used outside the provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow('useLanguage must be used within a LanguageProvider');
  });
});
