import { afterEach, describe, expect, it, vi } from 'vitest';
import { deferred, fakeEngine, fakeStream, trackOf } from '@/lib/session/testing/fake-engine';
import type { MicCapture } from '@/lib/session/types';
import { createIdlePassThrough, IDLE_MIC_RETRY_MS, type IdlePassThrough, type PassThroughDeps } from './pass-through';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function quiet() {
  const logs: string[] = [];
  const keep = (...args: unknown[]) => logs.push(args.map(String).join(' '));
  vi.spyOn(console, 'log').mockImplementation(keep);
  vi.spyOn(console, 'warn').mockImplementation(keep);
  vi.spyOn(console, 'error').mockImplementation(keep);
  return logs;
}

interface Rig {
  mixerWorks?: boolean;
  nativeFails?: boolean;
  devices?: Array<{ kind: string; deviceId: string; label: string }>;
  userMedia?: MediaStream[];
  installed?: boolean;
}

// The engine and the pass-through share one log, one mixer and one host, as on the page.
function rig(options: Rig = {}) {
  const f = fakeEngine({
    shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true },
    seams: { isVirtualMicInstalled: () => state.installed, isVirtualMicEnabled: () => true },
  });
  const state = { installed: options.installed ?? true, mixerWorks: options.mixerWorks ?? true };
  f.mixer.start = async () => {
    f.mixer.starts++;
    f.log.push('mixer start');
    f.mixer.up = state.mixerWorks;
    return state.mixerWorks;
  };
  const userMedia = [...(options.userMedia ?? [])];
  const constraints: MediaStreamConstraints[] = [];
  const relays: MediaStream[] = [];
  const deps: PassThroughDeps = {
    sessionIdle: () => f.store.get().phase === 'idle',
    conditionsMet: () => true,
    isVirtualMicInstalled: () => state.installed,
    selectedMic: () => ({ id: 'usb', label: 'USB Mic' }),
    native: {
      createNativeCaptureStream: async (source) => {
        if (options.nativeFails) throw new Error('no native capture');
        f.log.push(`relay ${source}`);
        const stream = fakeStream(`native ${source}`, source);
        relays.push(stream);
        return { stream, cleanup: () => f.log.push(`relay cleanup ${source}`) };
      },
      startAudioCapture: async (mode, deviceId) => { f.log.push(`start_audio_capture ${mode} ${deviceId}`); },
      stopAudioCapture: async (source) => { f.log.push(`stop_audio_capture ${source ?? 'all'}`); },
    },
    media: {
      getUserMedia: async (c) => {
        constraints.push(c);
        const next = userMedia.shift();
        if (!next) throw new Error('no more microphones');
        return next;
      },
      enumerateDevices: async () => (options.devices ?? []) as MediaDeviceInfo[],
    },
    mixer: { start: () => f.mixer.start(), isUp: () => f.mixer.isUp(), stop: () => f.mixer.stop() },
  };
  const pt = createIdlePassThrough(deps);
  Object.assign(f.seams, {
    idleMic: { expectTake: pt.expectTake, forgetTake: pt.forgetTake, take: pt.take, giveBack: pt.giveBack, stop: pt.stop, isUp: pt.isUp },
  });
  // As the page's hook does: every change of phase brings the pass-through in line.
  let phase = f.store.get().phase;
  f.store.subscribe(() => {
    if (f.store.get().phase === phase) return;
    phase = f.store.get().phase;
    void pt.refresh();
  });
  const count = (line: string) => f.log.filter((l) => l.startsWith(line)).length;
  return { f, pt, state, constraints, relays, count };
}

describe('the idle microphone pass-through', () => {
  it('keeps the microphone live while idle, hands it to a Start without a second open, and gets it back at Stop', async () => {
    const logs = quiet();
    const { f, pt, relays, count } = rig();
    await pt.refresh();
    expect(pt.isUp()).toBe(true);
    expect(f.log).toEqual(['relay mic', 'start_audio_capture mic usb', 'mixer start']);
    expect(logs).toContain('[PassThrough] original microphone is live while stopped');

    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(logs).toContain('[PassThrough] handed live microphone to recording');
    // The mixer was not torn down: the recording's own mixer start finds it up.
    expect([count('relay mic'), count('start_audio_capture mic'), count('mixer stop')]).toEqual([1, 1, 0]);
    expect(pt.isUp()).toBe(false);

    f.log.length = 0;
    await f.engine.stopRealtimeSession(true);
    await pt.refresh();
    expect(pt.isUp()).toBe(true);
    expect(trackOf(relays[0]).stopped).toBe(false);
    expect(f.log).toContain('stop_audio_capture loopback');
    expect(f.log.filter((l) => /stop_audio_capture (mic|all)|mixer stop|relay mic/.test(l))).toEqual([]);
    expect(f.mixer.isUp()).toBe(true);
  });

  it('a Start with no microphone held opens one for the pending run, which that run takes', async () => {
    const logs = quiet();
    const { f, pt, count } = rig();
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(logs).toContain('[PassThrough] initialized microphone ready for pending Start');
    expect(logs).toContain('[PassThrough] handed live microphone to recording');
    expect([count('relay mic'), count('start_audio_capture mic')]).toEqual([1, 1]);
    expect(pt.isUp()).toBe(false);
  });

  it('a Stop while the start still waits for the idle microphone leaves the microphone with the pass-through', async () => {
    quiet();
    const { f, pt, relays } = rig({ mixerWorks: false });
    await pt.refresh();
    const mixerAnswer = deferred<void>();
    f.mixer.start = async () => {
      f.mixer.starts++;
      await mixerAnswer.promise;
      return false;
    };
    const takes: number[] = [];
    Object.assign(f.seams.idleMic, { take: (run: number) => { takes.push(run); return pt.take(run); } });
    const start = f.engine.startRealtimeSession();
    // The pass-through tries the mixer for the expected start, and the start's take waits behind it.
    await vi.waitFor(() => expect([f.mixer.starts, takes]).toEqual([2, [1]]));
    await f.engine.stopRealtimeSession(true);
    mixerAnswer.resolve();
    expect(await start).toBe(false);
    await pt.refresh();
    expect([pt.isUp(), trackOf(relays[0]).stopped]).toEqual([true, false]);
    await pt.stop();
  });

  it('a microphone that ended while idle is not handed over: the Start opens its own and records it', async () => {
    const logs = quiet();
    const { f, pt, relays, count } = rig();
    await pt.refresh();
    trackOf(relays[0]).end();
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(logs).toContain('[PassThrough] idle microphone has ended; the recording opens its own');
    expect(logs).not.toContain('[PassThrough] handed live microphone to recording');
    expect([count('relay mic'), count('start_audio_capture mic'), count('relay cleanup mic')]).toEqual([2, 2, 1]);
    expect(f.log.indexOf('relay cleanup mic')).toBeLessThan(f.log.lastIndexOf('relay mic'));
    expect(f.store.get()).toMatchObject({ phase: 'recording', isAudioRecording: true });
  });

  it.each<[string, (pt: IdlePassThrough) => void, boolean]>([
    ['the run the engine said', (pt) => pt.expectTake(2), true],
    ['the run said, after another run\'s failed start', (pt) => { pt.expectTake(2); pt.forgetTake(1); }, true],
    ['no run said', () => {}, false],
    ['another run said', (pt) => pt.expectTake(1), false],
    ['a run whose start a stop ended', (pt) => { pt.expectTake(2); pt.forgetTake(); }, false],
    ['a run whose start failed', (pt) => { pt.expectTake(2); pt.forgetTake(2); }, false],
  ])('the take hands the microphone only to %s, and once', async (_name, said, handed) => {
    quiet();
    const capture: MicCapture = { stream: fakeStream(), cleanup: null, backend: 'web-media' };
    const pt = createIdlePassThrough({
      sessionIdle: () => false,
      conditionsMet: () => true,
      isVirtualMicInstalled: () => true,
      selectedMic: () => ({ id: '' }),
      native: { createNativeCaptureStream: vi.fn(), startAudioCapture: vi.fn(), stopAudioCapture: vi.fn() },
      media: { getUserMedia: vi.fn(), enumerateDevices: vi.fn() },
      mixer: { start: vi.fn(), isUp: () => true, stop: vi.fn() },
    });
    await pt.giveBack(capture);
    said(pt);
    expect(await pt.take(2)).toBe(handed ? capture : null);
    expect(pt.isUp()).toBe(!handed);
    // The take ends what was said: a microphone given back later stays with the pass-through.
    await pt.giveBack(capture);
    expect(await pt.take(2)).toBeNull();
  });

  it('a mixer that cannot start keeps the microphone and is tried again every 3000 ms while idle', async () => {
    quiet();
    vi.useFakeTimers();
    const { f, pt, state, count } = rig({ mixerWorks: false });
    await pt.refresh();
    expect([pt.isUp(), f.mixer.starts]).toEqual([true, 1]);
    await vi.advanceTimersByTimeAsync(IDLE_MIC_RETRY_MS - 1);
    expect(f.mixer.starts).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(f.mixer.starts).toBe(2);
    state.mixerWorks = true;
    await vi.advanceTimersByTimeAsync(IDLE_MIC_RETRY_MS);
    expect([f.mixer.starts, f.mixer.isUp(), count('relay mic')]).toEqual([3, true, 1]);
    await vi.advanceTimersByTimeAsync(IDLE_MIC_RETRY_MS * 3);
    expect(f.mixer.starts).toBe(3);
  });

  it('a Start while the microphone is held without a mixer takes it and brings the mixer up itself', async () => {
    quiet();
    vi.useFakeTimers();
    const { f, pt, state, count } = rig({ mixerWorks: false });
    await pt.refresh();
    state.mixerWorks = true;
    const started = f.engine.startRealtimeSession();
    await vi.advanceTimersByTimeAsync(0);
    expect(await started).toBe(true);
    expect([count('relay mic'), f.mixer.isUp(), pt.isUp()]).toEqual([1, true, false]);
  });

  it('the stop before a removal releases the microphone and the mixer, and nothing comes back up', async () => {
    quiet();
    vi.useFakeTimers();
    const { f, pt, relays, state } = rig();
    await pt.refresh();
    f.log.length = 0;
    await pt.stop();
    expect(f.log).toEqual(['stop_audio_capture mic', 'relay cleanup mic', 'mixer stop']);
    expect([pt.isUp(), trackOf(relays[0]).stopped]).toEqual([false, true]);
    // The virtual microphone is gone: the next change releases rather than reopens.
    state.installed = false;
    await pt.refresh();
    await vi.advanceTimersByTimeAsync(IDLE_MIC_RETRY_MS * 2);
    expect(f.log).toEqual(['stop_audio_capture mic', 'relay cleanup mic', 'mixer stop']);
  });

  it.each<[string, Rig, unknown, string | null]>([
    ['the selected microphone by its label', {
      devices: [{ kind: 'audioinput', deviceId: 'w-vm', label: 'USB Mic' }, { kind: 'audioinput', deviceId: 'w-usb', label: 'USB Mic' }],
      userMedia: [fakeStream('USB Mic', 'w-vm')],
    }, [{ exact: 'w-vm' }], 'USB Mic'],
    ['the default when the label is not listed', {
      devices: [{ kind: 'audioinput', deviceId: 'w-1', label: 'Headset' }],
      userMedia: [fakeStream('Headset', 'w-1')],
    }, [undefined], 'Headset'],
    ['another input when the default is the virtual microphone', {
      devices: [{ kind: 'audioinput', deviceId: 'vm', label: 'Vemora Virtual Mic' }, { kind: 'audioinput', deviceId: 'h', label: 'Headset' }],
      userMedia: [fakeStream('Vemora Virtual Mic', 'vm'), fakeStream('Headset', 'h')],
    }, [undefined, { exact: 'h' }], 'Headset'],
    ['nothing when only the virtual microphone answers', {
      devices: [{ kind: 'audioinput', deviceId: 'vm', label: 'Vemora Virtual Mic' }, { kind: 'audioinput', deviceId: 'h', label: 'Headset' }],
      userMedia: [fakeStream('Vemora Virtual Mic', 'vm'), fakeStream('Vemora Virtual Mic', 'vm')],
    }, [undefined, { exact: 'h' }], null],
  ])('without native capture the web view captures %s', async (_name, options, deviceIds, heard) => {
    const logs = quiet();
    vi.useFakeTimers();
    const { pt, constraints } = rig({ ...options, nativeFails: true });
    await pt.refresh();
    expect(logs.some((l) => l.startsWith('[PassThrough] native mic unavailable, trying WebView capture:'))).toBe(true);
    expect(constraints.map((c) => (c.audio as MediaTrackConstraints).deviceId)).toEqual(deviceIds);
    expect(constraints.every((c) => (c.audio as MediaTrackConstraints).echoCancellation === true)).toBe(true);
    expect(pt.heldBackend()).toBe(heard === null ? null : 'web-media');
    if (heard === null) {
      expect(logs).toContain('[PassThrough] failed to start idle microphone bridge: Error: DEVICE_NOT_FOUND');
    }
  });
});
