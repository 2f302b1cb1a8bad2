import { afterEach, describe, expect, it, vi } from 'vitest';
import { DEFAULT_SEAMS, recordRouteUrl, registerSessionSeams, resetSessionSeams, sessionSeams, type SeamContext } from './seams';

afterEach(resetSessionSeams);

const request = { mode: 'offline' as const, inputLang: '한국어', outputLang: 'English', enableTTS: false, deviceId: 'usb 1' };

describe('seams', () => {
  it('the record route carries the settings, the document first and the microphone when one is selected', () => {
    expect(recordRouteUrl(request, 42)).toBe(
      '/r?doc_num=42&mode=offline&rec=true&inputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&outputLang=English&enableTTS=false&deviceId=usb+1',
    );
    expect(recordRouteUrl({ ...request, deviceId: null })).toBe('/r?mode=offline&rec=true&inputLang=%ED%95%9C%EA%B5%AD%EC%96%B4&outputLang=English&enableTTS=false');
  });

  it('without a document module a Start on "/" moves to "/r" to record', async () => {
    const navigate = vi.fn();
    await DEFAULT_SEAMS.createDocumentAndRecord({ navigate } as unknown as SeamContext, { ...request, deviceId: null });
    expect(navigate).toHaveBeenCalledWith(expect.stringMatching(/^\/r\?mode=offline&rec=true&/));
  });

  it('a registration replaces only its hooks, and undoing it puts back what it replaced', () => {
    const first = registerSessionSeams({ checkCredit: async () => false });
    const second = registerSessionSeams({ isVirtualMicInstalled: () => true });
    first();
    expect(sessionSeams().checkCredit).toBe(DEFAULT_SEAMS.checkCredit);
    expect(sessionSeams().isVirtualMicInstalled()).toBe(true);
    second();
    expect(sessionSeams().isVirtualMicInstalled()).toBe(false);
  });
});
