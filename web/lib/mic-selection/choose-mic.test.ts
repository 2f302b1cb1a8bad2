import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeStream, namedError, trackOf } from '@/lib/session/testing/fake-engine';
import type { MicBackend } from '@/lib/session/types';
import { chooseMicrophone, type MicChoiceDeps } from './choose-mic';

afterEach(() => vi.restoreAllMocks());

interface Case {
  recording?: boolean;
  backend?: MicBackend | null;
  held?: MicBackend | null;
  isIOS?: boolean;
  noSender?: boolean;
  userMedia?: MediaStream | Error;
  muted?: boolean;
}

function setUp(c: Case) {
  const log: string[] = [];
  const logs: string[] = [];
  const keep = (...args: unknown[]) => logs.push(args.map(String).join(' '));
  vi.spyOn(console, 'warn').mockImplementation(keep);
  vi.spyOn(console, 'error').mockImplementation(keep);
  const oldStream = fakeStream('Old Mic', 'old');
  let sessionStream: MediaStream = oldStream;
  let sessionTrack: MediaStreamTrack | null = null;
  const sender = { track: { kind: 'audio' }, replaceTrack: async (t: MediaStreamTrack | null) => { log.push(`replaceTrack ${t?.label}`); } };
  const pc = { getSenders: () => (c.noSender ? [] : [sender]) } as unknown as RTCPeerConnection;
  const deps: MicChoiceDeps = {
    isDesktopApp: true,
    isWindowsApp: true,
    isIOS: c.isIOS ?? false,
    isRecording: () => c.recording ?? false,
    recordingMic: () => ({ backend: c.backend ?? null, stream: sessionStream, pc }),
    passThroughBackend: () => c.held ?? null,
    reopenPassThrough: async () => { log.push('reopen pass-through'); },
    select: (id) => log.push(`select ${id}`),
    adoptStream: (stream) => {
      sessionStream = stream;
      sessionTrack = stream.getAudioTracks()[0];
      sessionTrack.enabled = !(c.muted ?? false);
    },
    native: {
      createNativeCaptureStream: async () => { throw new Error('not used'); },
      startAudioCapture: async (mode, id, source) => { log.push(`start_audio_capture ${mode} ${id} ${source}`); },
      stopAudioCapture: async (source) => { log.push(`stop_audio_capture ${source}`); },
    },
    media: {
      getUserMedia: async (constraints) => {
        log.push(`getUserMedia ${JSON.stringify((constraints.audio as MediaTrackConstraints).deviceId)}`);
        if (c.userMedia instanceof Error) throw c.userMedia;
        return c.userMedia ?? fakeStream('New Mic', 'new');
      },
    },
    alert: (key) => log.push(`alert ${key}`),
    firstListedId: () => 'first',
  };
  return { deps, log, logs, oldStream, session: () => ({ stream: sessionStream, track: sessionTrack }) };
}

describe('choosing a microphone', () => {
  it.each<[string, Case, string[]]>([
    ['a native recording restarts the host capture on the new endpoint', { recording: true, backend: 'windows-wasapi' },
      ['select new', 'stop_audio_capture mic', 'start_audio_capture mic new mic']],
    ['a native pass-through, idle, does the same', { held: 'windows-wasapi' },
      ['select new', 'stop_audio_capture mic', 'start_audio_capture mic new mic']],
    ['a web-view pass-through is opened again', { held: 'web-media' }, ['select new', 'reopen pass-through']],
    ['nothing running: only the selection', {}, ['select new']],
    ['a web-view recording swaps the sender\'s track', { recording: true, backend: 'web-media' },
      ['select new', 'getUserMedia {"exact":"new"}', 'replaceTrack New Mic']],
    ['no audio sender: alerted, the first listed becomes the selection', { recording: true, backend: 'web-media', noSender: true },
      ['select new', 'getUserMedia {"exact":"new"}', 'alert lcAudioDeviceSwitchFailed', 'select first']],
    ['a device gone', { recording: true, backend: 'web-media', userMedia: namedError('NotFoundError') },
      ['select new', 'getUserMedia {"exact":"new"}', 'alert lcAudioDeviceNotFound', 'select first']],
    ['access denied', { recording: true, backend: 'web-media', userMedia: namedError('NotAllowedError') },
      ['select new', 'getUserMedia {"exact":"new"}', 'alert lcAudioDevicePermissionDenied', 'select first']],
    ['iOS while recording keeps the stream', { recording: true, backend: 'web-media', isIOS: true }, ['select new']],
  ])('%s', async (_name, c, want) => {
    const { deps, log } = setUp(c);
    await chooseMicrophone(deps, { deviceId: 'new', label: 'New Mic' });
    expect(log).toEqual(want);
  });

  it('the virtual microphone is refused and nothing changes', async () => {
    const { deps, log, logs } = setUp({ recording: true, backend: 'windows-wasapi' });
    await chooseMicrophone(deps, { deviceId: 'vm', label: 'Vemora Virtual Mic' });
    expect(log).toEqual([]);
    expect(logs).toEqual(['[Audio Device] Vemora Virtual Mic cannot be selected as the source mic']);
  });

  it('switching a web-view recording and then muting: the new track is the muted one, the old one stopped', async () => {
    const { deps, oldStream, session } = setUp({ recording: true, backend: 'web-media', muted: true });
    await chooseMicrophone(deps, { deviceId: 'new', label: 'New Mic' });
    expect(trackOf(oldStream).stopped).toBe(true);
    expect(session().track?.label).toBe('New Mic');
    expect(session().track?.enabled).toBe(false);
  });
});
