import { describe, expect, it, vi } from 'vitest';
import { readLastSettings, writeLastSettings } from './last-settings';
import { DEFAULT_SETTINGS } from './session-store';

const KEY = 'lc_last_settings';
const mount = { useStoredDevice: true, defaultLanguages: { inputLang: 'English', outputLang: '한국어' } };

describe('lc_last_settings', () => {
  it('a change is written over the stored object, keeping the fields of others', () => {
    localStorage.setItem(KEY, JSON.stringify({ mode: 'online', ttsSpeed: 1.2, isFullscreenMode: true }));
    writeLastSettings({ ...DEFAULT_SETTINGS, inputLang: '日本語' });
    const stored = JSON.parse(localStorage.getItem(KEY)!);
    expect(stored).toMatchObject({ ttsSpeed: 1.2, mode: 'offline', inputLang: '日本語', isFullscreenMode: false });
  });

  it('reads stored values, with the mount properties and the query before them', () => {
    localStorage.setItem(KEY, JSON.stringify({ mode: 'online', enableTTS: false, audioDeviceId: 'usb', fullscreenSplitRatio: 1.5, outputLang: 'Deutsch' }));
    expect(readLastSettings(mount)).toMatchObject({ mode: 'online', enableTTS: false, audioDeviceId: 'usb', fullscreenSplitRatio: 0.65, outputLang: 'Deutsch' });
    expect(readLastSettings({ ...mount, queryMode: 'offline', initialEnableTTS: true, useStoredDevice: false }))
      .toMatchObject({ mode: 'offline', enableTTS: true, audioDeviceId: '' });
  });

  it('a stored text that is not JSON is logged and leaves the defaults; a failed write is logged', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem(KEY, '{broken');
    expect(readLastSettings(mount)).toEqual(DEFAULT_SETTINGS);
    expect(error.mock.calls[0][0]).toBe('Failed to read stored settings:');

    const full = { getItem: () => null, setItem: () => { throw new DOMException('full', 'QuotaExceededError'); } } as unknown as Storage;
    writeLastSettings(DEFAULT_SETTINGS, full);
    expect(error.mock.calls[1][0]).toBe('Failed to save settings to localStorage:');
  });
});
