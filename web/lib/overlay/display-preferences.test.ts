import { afterEach, describe, expect, it, vi } from 'vitest';
import { readDisplayPreferences, readPanelHeight, readPanelWidth } from './display-preferences';

afterEach(() => window.localStorage.clear());

describe('stored display preferences', () => {
  it.each([
    [{}, { fontSize: 16, align: 'center', windowOpacity: 100, zoomLevel: 100 }],
    [{ lc_text_font_size: '31' }, { fontSize: 32 }],
    [{ lc_text_font_size: '29' }, { fontSize: 28 }],
    [{ lc_text_font_size: '7' }, { fontSize: 12 }],
    [{ lc_text_font_size: '80' }, { fontSize: 48 }],
    [{ lc_text_font_size: 'big' }, { fontSize: 16 }],
    [{ lc_caption_align: 'right' }, { align: 'right' }],
    [{ lc_caption_align: 'top' }, { align: 'center' }],
    [{ lc_window_opacity: '47' }, { windowOpacity: 45 }],
    [{ lc_window_opacity: '98' }, { windowOpacity: 100 }],
    [{ lc_window_opacity: '10' }, { windowOpacity: 45 }],
    [{ lc_zoom_level: '130' }, { zoomLevel: 120 }],
    [{ lc_zoom_level: '50' }, { zoomLevel: 70 }],
    [{ lc_zoom_level: 'x' }, { zoomLevel: 100 }],
  ])('%o loads as %o', (stored, expected) => {
    for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
    expect(readDisplayPreferences()).toMatchObject(expected);
  });

  it.each([
    ['lc_overlay_max_width', '5000', readPanelWidth, 700],
    ['lc_overlay_max_width', '359', readPanelWidth, 700],
    ['lc_overlay_max_width', '4000', readPanelWidth, 4000],
    ['lc_overlay_max_height', '119', readPanelHeight, 320],
    ['lc_overlay_max_height', '1200', readPanelHeight, 1200],
    ['lc_overlay_max_height', 'tall', readPanelHeight, 320],
  ])('%s %s loads as the given size', (key, value, read, expected) => {
    window.localStorage.setItem(key, value);
    expect(read()).toBe(expected);
  });

  it('a storage that throws leaves the defaults', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readDisplayPreferences()).toEqual({ fontSize: 16, align: 'center', windowOpacity: 100, zoomLevel: 100 });
    expect([readPanelWidth(), readPanelHeight()]).toEqual([700, 320]);
  });
});
