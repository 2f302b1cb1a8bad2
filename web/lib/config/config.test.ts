import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { DEFAULTS, makeAppConfig, webRtcServers } from './app-config';
import { isDesktopApp, isMacApp, isWindowsApp, notLoggedInRoute, openBillingPage } from './shell';

describe('build settings', () => {
  it.each([
    ['unset', undefined, webRtcServers[0].value],
    ['empty', '', webRtcServers[0].value],
    ['set', 'https://rtc.example.test', 'https://rtc.example.test'],
  ])('the default media server when the setting is %s', (_name, value, expected) => {
    expect(makeAppConfig({ NEXT_PUBLIC_WRTC_DEFAULT_URL: value }).defaultWebRtcBaseUrl).toBe(expected);
  });

  it('falls back for the website base and keeps a set one', () => {
    expect(makeAppConfig({ NEXT_PUBLIC_AUTH_WEB_BASE: '' }).authWebBase).toBe(DEFAULTS.authWebBase);
    expect(makeAppConfig({ NEXT_PUBLIC_AUTH_WEB_BASE: 'https://w.test' }).authWebBase).toBe('https://w.test');
  });

  it('has three media servers in the fixed order and a REST base without a trailing slash', () => {
    expect(webRtcServers.map((s) => s.label)).toEqual(['production', 'development', 'tunnel']);
    expect(DEFAULTS.orvelBaseUrl.endsWith('/')).toBe(false);
    expect(DEFAULTS.supabaseAnonKey.split('.').map((p) => p.length)).toEqual([36, 127, 43]);
  });
});

describe('shell tests', () => {
  let fake: FakeHost | undefined;
  afterEach(() => {
    fake?.uninstall();
    fake = undefined;
  });

  it.each([
    // shell, host OS, navigator.platform → windows, mac, route
    [false, null, 'Win32', false, false, '/landing'],
    [false, null, 'MacIntel', false, false, '/landing'],
    [true, 'windows', 'Win32', true, false, '/login'],
    [true, 'macos', 'MacIntel', false, true, '/login'],
    [true, 'linux', 'Linux x86_64', true, false, '/login'],
    [true, 'other', 'Linux x86_64', false, false, '/login'],
  ] as const)('shell %s, host %s, platform %s', (shell, os, platform, windows, mac, route) => {
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue(platform);
    if (shell) fake = installFakeHost({}, os ?? undefined);
    expect(isWindowsApp()).toBe(windows);
    expect(isMacApp()).toBe(mac);
    expect(isDesktopApp()).toBe(windows || mac);
    expect(notLoggedInRoute()).toBe(route);
  });

  it('opens the billing page through the host and passes its failure on', async () => {
    fake = installFakeHost({ open_external_url: { error: 'no browser' } });
    await expect(openBillingPage()).rejects.toBe('no browser');
    expect(fake.calls[0]).toMatchObject({ command: 'open_external_url', args: { url: `${DEFAULTS.authWebBase}/app?openBilling=1` } });
  });
});
