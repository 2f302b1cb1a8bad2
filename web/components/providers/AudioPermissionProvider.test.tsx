import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { requestErrorKey } from '@/lib/audio-permission/permission-model';
import { useAudioPermissionContext, type AudioPermissionRecord } from '@/lib/audio-permission/audio-permission-context';
import { AudioPermissionProvider } from './AudioPermissionProvider';

vi.mock('@/lib/i18n', () => ({
  useLanguage: () => ({
    t: (key: string, values?: { message?: string }) => (values ? `${key}(${values.message})` : key),
  }),
}));

// A browser whose microphone answers are scripted per test.
interface FakeMedia {
  devices: MediaDeviceInfo[];
  permission: PermissionState | null; // null: no permission query
  getUserMedia: ReturnType<typeof vi.fn>;
  stopped: number;
}

let media: FakeMedia;

function device(deviceId: string, label: string, kind: MediaDeviceKind = 'audioinput'): MediaDeviceInfo {
  return { deviceId, label, kind, groupId: 'g', toJSON: () => ({}) } as MediaDeviceInfo;
}

function installMedia(permission: PermissionState | null, devices: MediaDeviceInfo[]) {
  media = { devices, permission, stopped: 0, getUserMedia: vi.fn() };
  media.getUserMedia.mockImplementation(async () => ({
    getTracks: () => [{ stop: () => { media.stopped++; } }],
  }));
  vi.stubGlobal('navigator', {
    userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)',
    mediaDevices: {
      getUserMedia: media.getUserMedia,
      enumerateDevices: vi.fn(async () => media.devices),
      addEventListener: vi.fn(),
      removeEventListener: vi.fn(),
    },
    permissions: permission === null ? undefined : {
      query: vi.fn(async () => ({ state: media.permission, addEventListener: vi.fn(), removeEventListener: vi.fn() })),
    },
  });
}

function mount(): { current: () => AudioPermissionRecord } {
  let latest: AudioPermissionRecord | null = null;
  function Probe() {
    latest = useAudioPermissionContext();
    return null;
  }
  render(<AudioPermissionProvider><Probe /></AudioPermissionProvider>);
  return { current: () => latest! };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('AudioPermissionProvider', () => {
  it('settles on "prompt" without a permission query, and knows the platform', async () => {
    installMedia(null, []);
    const record = mount();
    await waitFor(() => expect(record.current().permissionState).toBe('prompt'));
    expect(record.current()).toMatchObject({ isIOS: true, isAndroid: false, isMobile: true });
  });

  it('lists the inputs of a granted microphone, naming unlabelled ones', async () => {
    installMedia('granted', [device('abcdef123', ''), device('spk', 'Speaker', 'audiooutput'), device('m2', 'USB')]);
    const record = mount();
    await waitFor(() => expect(record.current().devices).toHaveLength(2));
    expect(record.current().devices).toEqual([
      { deviceId: 'abcdef123', label: 'Microphone abcde', groupId: 'g' },
      { deviceId: 'm2', label: 'USB', groupId: 'g' },
    ]);
  });

  it('shares one prompt between two quick requests', async () => {
    installMedia('prompt', [device('m1', 'Mic')]);
    const record = mount();
    await waitFor(() => expect(record.current().permissionState).toBe('prompt'));
    let results: boolean[] = [];
    await act(async () => {
      results = await Promise.all([record.current().requestPermission(), record.current().requestPermission()]);
    });
    expect(results).toEqual([true, true]);
    expect(media.getUserMedia).toHaveBeenCalledTimes(1);
    expect(media.stopped).toBe(1);
    expect(record.current().permissionState).toBe('granted');
  });

  it('opens no stream when already granted, and keeps an identical device list', async () => {
    installMedia('granted', [device('m1', 'Mic')]);
    const record = mount();
    await waitFor(() => expect(record.current().devices).toHaveLength(1));
    const before = record.current().devices;
    media.devices = [device('m1', 'Mic')];
    await act(async () => {
      expect(await record.current().requestPermission()).toBe(true);
    });
    expect(media.getUserMedia).not.toHaveBeenCalled();
    expect(record.current().devices).toBe(before);

    media.devices = [device('m9', 'Other mic')];
    await act(() => record.current().enumerateDevices());
    expect(record.current().devices.map((d) => d.deviceId)).toEqual(['m9']);
  });

  it('turns a refused request into "denied" with the text of the failure', async () => {
    installMedia('prompt', []);
    const record = mount();
    await waitFor(() => expect(record.current().permissionState).toBe('prompt'));
    media.getUserMedia.mockRejectedValueOnce(new DOMException('in use', 'AbortError'));
    await act(async () => {
      expect(await record.current().requestPermission()).toBe(false);
    });
    expect(record.current()).toMatchObject({ permissionState: 'denied', error: 'mcMicAccessError(in use)' });
  });

  it.each([
    ['a browser without media devices', () => { (navigator as { mediaDevices?: unknown }).mediaDevices = undefined; }],
    ['a request that throws before it starts', () => {
      media.getUserMedia.mockImplementationOnce(() => { throw new TypeError('constraints'); });
    }],
  ])('after %s the next request asks again', async (_name, breakOnce) => {
    installMedia('prompt', [device('m1', 'Mic')]);
    const record = mount();
    await waitFor(() => expect(record.current().permissionState).toBe('prompt'));
    const working = navigator.mediaDevices;
    breakOnce();
    await act(async () => {
      expect(await record.current().requestPermission()).toBe(false);
    });
    expect(record.current()).toMatchObject({ permissionState: 'denied', error: 'mcMicRequestError' });
    (navigator as { mediaDevices?: unknown }).mediaDevices = working;
    await act(async () => {
      expect(await record.current().requestPermission()).toBe(true);
    });
    expect(media.getUserMedia).toHaveBeenCalled();
    expect(record.current().permissionState).toBe('granted');
  });

  it('refuses a second device refresh while one runs', async () => {
    installMedia('prompt', [device('m1', 'Mic')]);
    const record = mount();
    await waitFor(() => expect(record.current().permissionState).toBe('prompt'));
    let results: boolean[] = [];
    await act(async () => {
      results = await Promise.all([record.current().refreshDevicesWithStream(), record.current().refreshDevicesWithStream()]);
    });
    expect(results).toEqual([true, false]);
    expect(record.current().devices).toHaveLength(1);
    expect(media.stopped).toBe(1);
  });
});

describe('requestErrorKey', () => {
  it.each([
    [new DOMException('', 'NotAllowedError'), 'mcMicDenied'],
    [{ name: 'PermissionDeniedError' }, 'mcMicDenied'],
    [new DOMException('', 'NotFoundError'), 'mcMicNotFound'],
    [{ name: 'DevicesNotFoundError' }, 'mcMicNotFound'],
    [new DOMException('', 'NotReadableError'), 'mcMicNotReadable'],
    [{ name: 'TrackStartError' }, 'mcMicNotReadable'],
    [new DOMException('', 'OverconstrainedError'), 'mcMicAccessError'],
    [new TypeError('no media devices'), 'mcMicRequestError'],
    ['a string', 'mcMicRequestError'],
  ])('%o gives %s', (failure, key) => {
    expect(requestErrorKey(failure)).toBe(key);
  });
});
