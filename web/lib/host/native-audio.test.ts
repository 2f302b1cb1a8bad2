import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeWebAudio, type FakeAudioContext } from '@/lib/audio/testing/fake-web-audio';
import { encodeBase64 } from './base64';
import {
  createNativeCaptureStream,
  listAudioDevices,
  resumeOnUserGesture,
  startAudioCapture,
  stopAudioCapture,
  virtualMicStart,
  virtualMicStop,
  writeVirtualMicSamples,
} from './native-audio';
import { installFakeHost, type FakeHost } from './testing/fake-host';

let fake: FakeHost | undefined;
let audio: ReturnType<typeof installFakeWebAudio> | undefined;
afterEach(() => {
  fake?.uninstall();
  audio?.uninstall();
  fake = audio = undefined;
});

const b64 = (floats: number[]) => Buffer.from(new Float32Array(floats).buffer).toString('base64');

describe('capture and virtual-microphone wrappers send the commands and keys of the bridge contract', () => {
  it.each([
    ['a capture with only its mode', () => startAudioCapture('mic'), 'start_audio_capture',
      { mode: 'mic', deviceId: null, source: 'mic' }],
    ['empty device and source read as missing', () => startAudioCapture('loopback', '', ''), 'start_audio_capture',
      { mode: 'loopback', deviceId: null, source: 'loopback' }],
    ['a device and a key', () => startAudioCapture('mic', 'alsa_input.usb', 'mic'), 'start_audio_capture',
      { mode: 'mic', deviceId: 'alsa_input.usb', source: 'mic' }],
    ['a stop without a key stops every capture', () => stopAudioCapture(), 'stop_audio_capture', { source: null }],
    ['a stop of one key', () => stopAudioCapture('loopback'), 'stop_audio_capture', { source: 'loopback' }],
    ['the device list', () => listAudioDevices(), 'list_audio_devices', {}],
    ['virtual microphone start', () => virtualMicStart(), 'virtual_mic_start', {}],
    ['virtual microphone stop', () => virtualMicStop(), 'virtual_mic_stop', {}],
  ])('%s', async (_name, call, command, args) => {
    fake = installFakeHost();
    await call();
    expect(fake.calls).toStrictEqual([{ command, args, options: undefined }]);
  });

  it('a refusal rejects with the host text', async () => {
    fake = installFakeHost({ start_audio_capture: { error: 'no capture device' } });
    await expect(startAudioCapture('mic')).rejects.toBe('no capture device');
  });
});

describe('writeVirtualMicSamples', () => {
  it.each([
    ['a mixer chunk of 1920 samples', Float32Array.from({ length: 1920 }, (_, i) => Math.sin(i / 7) * 0.9)],
    ['one sample (4 bytes, two padding signs)', new Float32Array([-0.25])],
    ['three samples (12 bytes, no padding)', new Float32Array([1, -1, NaN])],
    ['a view into a larger buffer', new Float32Array(new Float32Array([9, 0.5, 0.75, 9]).buffer, 4, 2)],
    ['nothing', new Float32Array(0)],
  ])('sends %s as the canonical base64 of its little-endian bytes', async (_name, samples) => {
    fake = installFakeHost();
    await writeVirtualMicSamples(samples);
    const bytes = Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength);
    const [{ command, args }] = fake.calls;
    expect(command).toBe('virtual_mic_write');
    const text = (args as { samplesB64: string }).samplesB64;
    expect(text).toBe(bytes.toString('base64'));
    expect(Buffer.from(text, 'base64')).toEqual(bytes);
  });

  it('a mixer chunk is 10240 characters, and the encoder gives every remainder its padding', () => {
    expect(encodeBase64(new Uint8Array(7680).fill(0xfb))).toHaveLength(10240);
    for (let n = 0; n < 8; n++) {
      const bytes = Uint8Array.from({ length: n }, (_, i) => 0xff - i * 37);
      expect(encodeBase64(bytes)).toBe(Buffer.from(bytes).toString('base64'));
    }
  });

  it('rejects with the host text', async () => {
    fake = installFakeHost({ virtual_mic_write: { error: 'ring not initialized' } });
    await expect(writeVirtualMicSamples(new Float32Array(4))).rejects.toBe('ring not initialized');
  });
});

describe('createNativeCaptureStream', () => {
  async function relay(source: string) {
    fake = installFakeHost();
    audio = installFakeWebAudio();
    const result = await createNativeCaptureStream(source);
    const ctx = audio.contexts[0];
    const [node] = ctx.worklets('host-audio-processor');
    return { ...result, ctx, node, host: fake };
  }
  const chunk = (source: string, floats: number[], channels = 1) =>
    ({ samples_b64: b64(floats), sample_rate: 48000, channels, source });

  it('plays into a 48 kHz media stream through the "host-audio-processor" worklet', async () => {
    const { ctx, node, stream } = await relay('mic');
    expect(ctx.sampleRate).toBe(48000);
    expect(ctx.modules).toEqual(['/host-audio-processor.js']);
    expect(node.options).toMatchObject({ numberOfOutputs: 1, outputChannelCount: [1] });
    expect(node.connections.map((c) => c.to.kind)).toEqual(['media-stream-destination']);
    expect(stream).toBe((node.connections[0].to as unknown as { stream: MediaStream }).stream);
  });

  it('posts a loopback chunk of 1920 floats as 960 means of left and right', async () => {
    const { node, host } = await relay('loopback');
    const interleaved = Array.from({ length: 1920 }, (_, i) => (i % 2 ? -0.5 : 0.25) * ((i >> 1) / 960));
    host.emit('audio-chunk', chunk('loopback', interleaved, 2));
    const [{ samples }] = node.port.posted as { samples: Float32Array }[];
    expect(samples).toHaveLength(960);
    for (const t of [0, 1, 480, 959]) {
      expect(samples[t]).toBeCloseTo((Math.fround(interleaved[2 * t]) + Math.fround(interleaved[2 * t + 1])) / 2, 7);
    }
  });

  it.each([
    ['mic', 'loopback'],
    ['loopback', 'mic'],
  ])('a "%s" relay ignores chunks of "%s", and chunks that are not base64', async (source, other) => {
    const { node, host } = await relay(source);
    host.emit('audio-chunk', chunk(other, [0.5]));
    host.emit('audio-chunk', { samples_b64: '%%%', sample_rate: 48000, channels: 1, source });
    host.emit('audio-chunk', chunk(source, [0.5, -0.5]));
    expect(node.port.posted).toEqual([{ samples: new Float32Array([0.5, -0.5]) }]);
  });

  it.each([
    ['mic', 'loopback'],
    ['loopback', 'mic'],
  ])('the end of the host capture "%s" ends its relay\'s track once, and not the one of "%s"', async (source, other) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fake = installFakeHost();
    audio = installFakeWebAudio();
    const own = await createNativeCaptureStream(source);
    const theirs = await createNativeCaptureStream(other);
    const ends = (stream: MediaStream) => {
      const seen: string[] = [];
      const [track] = stream.getAudioTracks();
      track.addEventListener('ended', () => seen.push(track.readyState));
      return seen;
    };
    const ownEnds = ends(own.stream);
    const theirEnds = ends(theirs.stream);
    fake.emit('audio-capture-ended', { source, reason: 'gave-up' });
    fake.emit('audio-capture-ended', { source, reason: 'fatal' });
    fake.emit('audio-capture-ended', null);
    expect(ownEnds).toEqual(['ended']);
    expect(theirEnds).toEqual([]);
    expect(theirs.stream.getAudioTracks()[0].readyState).toBe('live');
    expect(warn.mock.calls).toEqual([[`[Audio] host capture ${source} ended (gave-up)`]]);
    warn.mockRestore();
  });

  it('the microphone relay reports the meter and obeys its switch; cleanup releases everything', async () => {
    const { node, ctx, host, cleanup } = await relay('mic');
    const levels: unknown[] = [];
    const onLevel = (e: Event) => levels.push((e as CustomEvent).detail);
    window.addEventListener('lc-mic-rms', onLevel);
    node.port.emit({ rms: 0.125 });
    node.port.emit({ rms: 'loud' });
    node.port.emit({ rms: 0 });
    window.dispatchEvent(new CustomEvent('lc-mic-rms-enable', { detail: true }));
    window.dispatchEvent(new CustomEvent('lc-mic-rms-enable', { detail: 0 }));
    expect(levels).toEqual([0.125, 0]);
    expect(node.port.posted).toEqual([{ rmsEnabled: true }, { rmsEnabled: false }]);

    cleanup();
    window.dispatchEvent(new CustomEvent('lc-mic-rms-enable', { detail: true }));
    expect(node.port.posted).toHaveLength(2);
    expect(host.listenerCount('audio-chunk')).toBe(0);
    expect(host.listenerCount('audio-capture-ended')).toBe(0);
    expect(node.disconnected).toBe(true);
    expect(ctx.closed).toBe(true);
    window.removeEventListener('lc-mic-rms', onLevel);
  });

  it('the computer-sound relay has no meter', async () => {
    const { node } = await relay('loopback');
    window.dispatchEvent(new CustomEvent('lc-mic-rms-enable', { detail: true }));
    expect(node.port.posted).toEqual([]);
    expect(node.port.onmessage).toBeNull();
  });

  it('a worklet that cannot load rejects with its error and leaves nothing behind', async () => {
    fake = installFakeHost();
    const failure = new Error('AbortError: Unable to load a worklet');
    audio = installFakeWebAudio({ failingModules: { '/host-audio-processor.js': failure } });
    await expect(createNativeCaptureStream('mic')).rejects.toBe(failure);
    expect(audio.contexts[0].closed).toBe(true);
    expect(fake.listenerCount('audio-chunk')).toBe(0);
  });
});

describe('resumeOnUserGesture', () => {
  function context(script: Parameters<typeof installFakeWebAudio>[0]): FakeAudioContext {
    audio = installFakeWebAudio(script);
    return new AudioContext() as unknown as FakeAudioContext;
  }

  it('does nothing for a running context', () => {
    const ctx = context({});
    const add = vi.spyOn(window, 'addEventListener');
    resumeOnUserGesture(ctx as unknown as AudioContext)();
    expect(add).not.toHaveBeenCalled();
    expect(ctx.resumeCalls).toBe(0);
  });

  it('asks at once, again on each press while refused, and stops listening once the context runs', async () => {
    const ctx = context({ initialState: 'suspended', refuseResume: true });
    resumeOnUserGesture(ctx as unknown as AudioContext);
    expect(ctx.resumeCalls).toBe(1);
    window.dispatchEvent(new Event('pointerdown'));
    window.dispatchEvent(new KeyboardEvent('keydown'));
    expect(ctx.resumeCalls).toBe(3);
    ctx.setState('running');
    window.dispatchEvent(new Event('pointerdown'));
    expect(ctx.resumeCalls).toBe(3);
  });

  it('its removal function stops the presses from resuming', () => {
    const ctx = context({ initialState: 'suspended', refuseResume: true });
    resumeOnUserGesture(ctx as unknown as AudioContext)();
    window.dispatchEvent(new Event('pointerdown'));
    expect(ctx.resumeCalls).toBe(1);
  });
});
