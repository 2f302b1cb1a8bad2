import { afterEach, describe, expect, it, vi } from 'vitest';
import { appConfig } from '@/lib/config/app-config';
import { shareLink, shareLinkBase } from './share-link';

const shell = vi.hoisted(() => ({ inside: false }));
vi.mock('@/lib/config/shell', async (original) => ({
  ...(await original<typeof import('@/lib/config/shell')>()),
  inDesktopShell: () => shell.inside,
}));

afterEach(() => {
  shell.inside = false;
});

describe('the share link', () => {
  it.each([
    { name: 'in a browser: the page origin', inside: false, base: () => window.location.origin },
    { name: 'inside the shell: the product website', inside: true, base: () => appConfig.authWebBase },
  ])('$name', ({ inside, base }) => {
    shell.inside = inside;
    expect(shareLinkBase()).toBe(base());
    expect(shareLink(shareLinkBase(), 'X7K2')).toBe(`${base()}/share?code=X7K2`);
  });

  it.each([
    ['https://vemora.app', 'AB12', 'https://vemora.app/share?code=AB12'],
    ['https://vemora.app/', 'AB12', 'https://vemora.app/share?code=AB12'],
    ['http://127.0.0.1:47304', 'a/b?c#d&pw=1', 'http://127.0.0.1:47304/share?code=a%2Fb%3Fc%23d%26pw%3D1'],
  ])('%s with %j is %s', (base, code, link) => {
    expect(shareLink(base, code)).toBe(link);
    expect(new URL(link).searchParams.get('code')).toBe(code);
    expect(new URL(link).searchParams.has('pw')).toBe(false);
  });
});
