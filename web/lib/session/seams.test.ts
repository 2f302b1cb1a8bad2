import { describe, expect, it } from 'vitest';
import { recordRouteUrl } from './seams';

const request = { mode: 'offline' as const, inputLang: '한국어', outputLang: 'English', enableTTS: false, deviceId: 'usb 1' };

describe('the record route', () => {
  it('carries the settings, the document first and the microphone when one is selected', () => {
    expect(recordRouteUrl(request, 42)).toBe(
      '/r?doc_num=42&mode=offline&rec=true&inputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&outputLang=English&enableTTS=false&deviceId=usb+1',
    );
    expect(recordRouteUrl({ ...request, deviceId: null })).toBe('/r?mode=offline&rec=true&inputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&outputLang=English&enableTTS=false');
  });
});
