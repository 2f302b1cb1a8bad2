import { afterEach, describe, expect, it, vi } from 'vitest';
import { newPasswordError, passwordMeetsPolicy, passwordRequirements, isVerificationCode } from './password-policy';
import { creditGauge, parseCredit, parsePlans, planStatusLine, planTierKey } from './plan-info';
import { secretClick } from './secret-clicks';
import { readSettingsView, SETTINGS_VIEW_KEY, writeSettingsView, markSpeakerSetupDone } from './settings-view';
import { storedTtsVolumes } from './testing/stored-tts-volumes';
import { forgetTtsVolume, TTS_VOLUME_KEY, ttsVolume } from './tts-volume';
import { updateStatusText } from './update-status';

function clicksToggle(at: number[]): number {
  let times: number[] = [];
  let toggles = 0;
  for (const now of at) {
    const next = secretClick(times, now);
    times = next.times;
    if (next.toggle) toggles++;
  }
  return toggles;
}

describe('the hidden section clicks', () => {
  it.each([
    ['five clicks within 2 s', [0, 400, 800, 1200, 1600], 1],
    ['five clicks spread over 3 s', [0, 750, 1500, 2250, 3000], 0],
    ['ten quick clicks show and hide again', [0, 100, 200, 300, 400, 500, 600, 700, 800, 900], 2],
    ['the fifth exactly 2000 ms after the first', [0, 500, 1000, 1500, 2000], 1],
    ['a pause drops the old clicks', [0, 100, 200, 300, 2500, 2600, 2700, 2800], 0],
  ])('%s', (_name, at, toggles) => {
    expect(clicksToggle(at)).toBe(toggles);
  });
});

describe('the password policy', () => {
  it.each([
    ['Abcdef1!', true],
    ['abcdef1!', false], // no upper case
    ['ABCDEF1!', false], // no lower case
    ['Abcdefg!', false], // no digit
    ['Abcdefg1', false], // no special character
    ['Abc1!', false], // too short
    ['Abcdefghij1!Abcdefghi', false], // 21 characters
    ['Abcdefghij1!Abcdefgh', true], // 20 characters
    ['Abcdef1! ', false], // a blank is not allowed
    ['Abcdef1(', false], // nor another special character
  ])('%s → %s', (password, ok) => {
    expect(passwordMeetsPolicy(password)).toBe(ok);
    expect(passwordRequirements(password).every((r) => r.met)).toBe(ok);
  });

  it.each([
    ['Abcdef1!', 'Abcdef1!', null],
    ['abcdef1!', 'abcdef1!', 'setPasswordPolicyError'],
    ['Abcdef12!', 'Abcdef13!', 'setPasswordMismatch'],
    // The mismatch is told only once the policy holds.
    ['abcdef12!', 'abcdef13!', 'setPasswordPolicyError'],
  ])('submit %s / %s → %s', (password, confirmation, error) => {
    expect(newPasswordError(password, confirmation)).toBe(error);
  });

  it.each([
    ['123456', true],
    ['12345a', false],
    ['12345', false],
    ['1234567', false],
    ['１２３４５６', false],
  ])('code %s → %s', (code, ok) => {
    expect(isVerificationCode(code)).toBe(ok);
  });
});

describe('the plan view', () => {
  it('takes only the boolean true as eligible', () => {
    expect(parsePlans({ eligible: 'true', current: { planTier: 'pro' } }).eligible).toBe(false);
    expect(parsePlans({ eligible: true, current: { planTier: 'pro' } })).toMatchObject({ eligible: true, planTier: 'pro' });
    expect(parsePlans(null).eligible).toBe(false);
  });

  it.each([
    [{ subStatus: 'active', periodEnd: '2027-01-31', cancelAtPeriodEnd: true }, 'setPlanCancelScheduled'],
    [{ subStatus: 'past_due', periodEnd: '2027-01-31', cancelAtPeriodEnd: true }, 'setPlanPastDue'],
    [{ subStatus: 'active', periodEnd: '2027-01-31', cancelAtPeriodEnd: false }, 'setPlanRenewsOn'],
    [{ subStatus: 'active', periodEnd: null, cancelAtPeriodEnd: true }, null],
    [{ subStatus: 'canceled', periodEnd: '2027-01-31', cancelAtPeriodEnd: false }, null],
  ])('status %o → %s', (current, key) => {
    const plan = { eligible: true, planTier: 'pro', ...current };
    expect(planStatusLine(plan, (raw) => `<${raw}>`)?.key ?? null).toBe(key);
  });

  it('names the period end in the status line', () => {
    const plan = parsePlans({ eligible: true, current: { subStatus: 'active', periodEnd: '2027-01-31' } });
    expect(planStatusLine(plan, (raw) => `<${raw}>`)).toEqual({ key: 'setPlanRenewsOn', date: '<2027-01-31>' });
  });

  it.each([
    ['basic', 'setPlanBasic'], ['pro', 'setPlanPro'], ['seminar', 'setPlanSeminar'], ['enterprise', 'setPlanFreeTrial'], [null, 'setPlanFreeTrial'],
  ])('tier %s → %s', (tier, key) => {
    expect(planTierKey(tier)).toBe(key);
  });

  it.each([
    [30, 0, { minLeft: 30, total: 1, percent: 100 }],
    [15, 60, { minLeft: 15, total: 60, percent: 25 }],
    [-5, 60, { minLeft: -5, total: 60, percent: 0 }],
  ])('credit %d of %d', (minLeft, total, gauge) => {
    expect(creditGauge(minLeft, total)).toEqual(gauge);
  });

  it('reads credit numbers through number conversion', () => {
    expect(parseCredit({ base: { minLeft: '12', total: 'lots' }, topup: { minLeft: 3, total: 10 }, minLeft: 12, totalCredits: 60 })).toEqual({
      base: { minLeft: 12, total: 0 }, topup: { minLeft: 3, total: 10 }, minLeft: 12, totalCredits: 60,
    });
    expect(parseCredit('nonsense')).toEqual({ base: null, topup: null, minLeft: null, totalCredits: null });
  });
});

describe('the stored category', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it.each([
    ['support', 'support'],
    ['about', 'about'],
    ['change-password', 'profile'],
    ['nonsense', 'profile'],
    [null, 'profile'],
  ])('stored %s opens %s', (stored, view) => {
    if (stored !== null) localStorage.setItem(SETTINGS_VIEW_KEY, stored);
    expect(readSettingsView()).toBe(view);
  });

  it('never stores the password view', () => {
    writeSettingsView('audio');
    writeSettingsView('change-password');
    expect(localStorage.getItem(SETTINGS_VIEW_KEY)).toBe('audio');
  });

  it('ignores a refusing storage', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => { throw new Error('denied'); });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => { throw new Error('denied'); });
    expect(readSettingsView()).toBe('profile');
    expect(() => writeSettingsView('plan')).not.toThrow();
    expect(() => markSpeakerSetupDone()).not.toThrow();
  });
});

describe('the interpreter voice volume', () => {
  it.each(storedTtsVolumes)('stored %j → %d', (stored, volume) => {
    window.localStorage.clear();
    if (stored !== null) window.localStorage.setItem(TTS_VOLUME_KEY, stored);
    forgetTtsVolume();
    expect(ttsVolume()).toBe(volume);
  });
});

describe('the update status', () => {
  const t = ((key: string) => ({ ovUpdChecking: 'Checking...', ovUpdFound: 'found', ovUpdDownloading: 'Downloading',
    ovUpdDownloadingMb: 'Downloading', ovUpdInstalling: 'Installing...', ovUpdUpToDate: 'Up to date', ovUpdError: 'Error' })[key] ?? key) as never;
  it.each([
    [{ kind: 'checking' }, 'Checking...'],
    [{ kind: 'available', version: '1.2.0', notes: null }, 'v1.2.0 found'],
    [{ kind: 'downloading', downloaded: 999, total: 1000 }, 'Downloading 99%'],
    [{ kind: 'downloading', downloaded: 5 * 1048576 - 1, total: null }, 'Downloading (4MB)'],
    [{ kind: 'installing' }, 'Installing...'],
    [{ kind: 'up-to-date' }, 'Up to date'],
    [{ kind: 'error', message: 'x'.repeat(50) }, `Error: ${'x'.repeat(40)}`],
  ])('%o', (report, text) => {
    expect(updateStatusText(report as never, t)).toBe(text);
  });
});
