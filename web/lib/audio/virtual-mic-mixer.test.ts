import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost, type FakeReply } from '@/lib/host/testing/fake-host';
import {
  connectionsOf,
  FakeMediaStream,
  FakeTrack,
  installFakeWebAudio,
  type FakeAudioContext,
  type FakeGainNode,
  type FakeNode,
  type FakeSourceNode,
  type FakeWorkletNode,
  type WebAudioScript,
} from './testing/fake-web-audio';
import { forgetTtsVolume, ttsVolume } from '@/lib/settings/tts-volume';
import { storedTtsVolumes } from '@/lib/settings/testing/stored-tts-volumes';
import { createNativeCaptureStream } from '@/lib/host/native-audio';
import { createVirtualMicMixer, type StartVirtualMicMixerOptions, type VirtualMicMixer } from './virtual-mic-mixer';

let fake: FakeHost;
let audio: ReturnType<typeof installFakeWebAudio>;
let log: string[];
let mixer: VirtualMicMixer;

function setUp(replies: Record<string, FakeReply> = {}, script: WebAudioScript = {}) {
  fake = installFakeHost({ virtual_mic_is_loaded: { value: true }, ...replies });
  audio = installFakeWebAudio(script);
}

beforeEach(() => {
  log = [];
  forgetTtsVolume();
  mixer = createVirtualMicMixer(ttsVolume);
  const record = (...parts: unknown[]) => void log.push(parts.map(String).join(' '));
  vi.spyOn(console, 'log').mockImplementation(record);
  vi.spyOn(console, 'warn').mockImplementation(record);
  window.localStorage.clear();
});

afterEach(async () => {
  await mixer.stop();
  vi.useRealTimers();
  fake.uninstall();
  audio.uninstall();
});

const micStream = () => new FakeMediaStream([new FakeTrack()]) as unknown as MediaStream;

/** Starts the mixer; answers the graph it built. */
async function start(options = { skipInstallCheck: true }) {
  const stream = new FakeMediaStream([new FakeTrack()]);
  expect(await mixer.start(stream as unknown as MediaStream, options)).toBe(true);
  const ctx = audio.contexts[0];
  const [node] = ctx.worklets('virtual-mic-mixer-processor');
  const [micAgc] = ctx.worklets('mic-agc-processor');
  const micSource = ctx.nodes.find((n) => (n as FakeSourceNode).mediaStream === stream) as FakeSourceNode;
  const sink = node.connections[0].to as FakeGainNode;
  return { ctx, node, micAgc, micSource, sink };
}

const writes = () => fake.calls.filter((c) => c.command === 'virtual_mic_write');

describe('the start', () => {
  it('builds microphone → level control → mixer → silent sink → destination, then starts the ring', async () => {
    setUp();
    const ups: boolean[] = [];
    const stopListening = mixer.onUpChange((up) => ups.push(up));
    const { ctx, node, micAgc, micSource, sink } = await start();
    stopListening();

    expect(ctx.sampleRate).toBe(48000);
    expect(ctx.modules).toEqual(['/audio-worklets/virtual-mic-mixer.js', '/audio-worklets/mic-agc-processor.js']);
    const mono = { channelCount: 1, channelCountMode: 'explicit', channelInterpretation: 'speakers', outputChannelCount: [1] };
    expect(node.options).toEqual({ ...mono, numberOfInputs: 2, numberOfOutputs: 1 });
    expect(micAgc.options).toEqual({ ...mono, numberOfInputs: 1, numberOfOutputs: 1 });
    expect(micAgc.port.posted).toEqual([{ minGainDb: 0 }]);
    expect(connectionsOf(micSource)).toEqual([['mic-agc-processor', 0]]);
    expect(connectionsOf(micAgc)).toEqual([['virtual-mic-mixer-processor', 0]]);
    expect(connectionsOf(node)).toEqual([['gain', 0]]);
    expect(sink.gain.value).toBe(0);
    expect(connectionsOf(sink)).toEqual([['destination', 0]]);
    expect(fake.commands()).toEqual(['virtual_mic_start']);
    expect(log).toEqual(['[VirtualMic] startVirtualMicMixer invoked', '[VirtualMic] mixer ready']);
    expect(mixer.isUp()).toBe(true);
    expect(ups).toEqual([true]);
  });

  it('answers true at once, without logging or building, while the mixer is up', async () => {
    setUp();
    await start();
    log.length = 0;
    expect(await mixer.start(micStream())).toBe(true);
    expect(log).toEqual([]);
    expect(audio.contexts).toHaveLength(1);
  });

  it('two starts at the same time build one mixer', async () => {
    setUp();
    const both = await Promise.all([mixer.start(micStream()), mixer.start(micStream())]);
    expect(both).toEqual([true, true]);
    expect(audio.contexts).toHaveLength(1);
  });

  it.each<[string, StartVirtualMicMixerOptions, Record<string, FakeReply>, string[]]>([
    ['the default check: the driver is not loaded', {}, { virtual_mic_is_loaded: { value: false } }, ['virtual_mic_is_loaded']],
    ['the default check fails', {}, { virtual_mic_is_loaded: { error: 'Command virtual_mic_is_loaded not found' } },
      ['virtual_mic_is_loaded']],
    ['a given check refuses', { ensureInstalled: async () => false }, {}, []],
    ['a given check throws', { ensureInstalled: async () => Promise.reject(new Error('dialog failed')) }, {}, []],
  ])('builds nothing when %s', async (_name, options, replies, commands) => {
    setUp(replies);
    expect(await mixer.start(micStream(), options)).toBe(false);
    expect(audio.contexts).toEqual([]);
    expect(fake.commands()).toEqual(commands);
    expect(mixer.isUp()).toBe(false);
  });

  it.each<[string, StartVirtualMicMixerOptions, string[]]>([
    ['the default check finds the driver', {}, ['virtual_mic_is_loaded', 'virtual_mic_start']],
    ['a given check answers true', { ensureInstalled: async () => true }, ['virtual_mic_start']],
    ['the check is skipped', { skipInstallCheck: true, ensureInstalled: async () => false }, ['virtual_mic_start']],
  ])('builds when %s', async (_name, options, commands) => {
    setUp();
    expect(await mixer.start(micStream(), options)).toBe(true);
    expect(fake.commands()).toEqual(commands);
  });

  it.each([
    ['the ring cannot start', { virtual_mic_start: { error: 'ring not initialized' } }, {}, 'ring not initialized'],
    ['a worklet module cannot load', {}, { failingModules: { '/audio-worklets/mic-agc-processor.js': new Error('404') } },
      'Error: 404'],
  ])('tears everything down and answers false when %s', async (_name, replies, script, error) => {
    setUp(replies, script);
    expect(await mixer.start(micStream(), { skipInstallCheck: true })).toBe(false);
    const ctx = audio.contexts[0];
    expect(ctx.closed).toBe(true);
    for (const node of ctx.nodes) expect(node.disconnected, node.kind).toBe(true);
    for (const node of ctx.worklets('virtual-mic-mixer-processor')) expect(node.port.onmessage).toBeNull();
    expect(fake.commands().at(-1)).toBe('virtual_mic_stop');
    expect(log).toContain(`[VirtualMic] start failed, tearing down ${error}`);
    expect(mixer.isUp()).toBe(false);
  });

  it('answers false and stops the ring when no audio context can be made', async () => {
    setUp({}, { contextError: new Error('NotSupportedError') });
    expect(await mixer.start(micStream(), { skipInstallCheck: true })).toBe(false);
    expect(fake.commands()).toEqual(['virtual_mic_stop']);
    expect(log).toContain('[VirtualMic] start failed, tearing down Error: NotSupportedError');
  });
});

describe('the running mixer', () => {
  it('sends each chunk with virtual_mic_write and ignores a refused write', async () => {
    setUp({ virtual_mic_write: { error: 'ring not initialized' } });
    const { node } = await start();
    const chunk = Float32Array.from({ length: 1920 }, (_, i) => i / 1920);
    node.port.emit({ samples: chunk });
    node.port.emit({ samples: new Float32Array(0) });
    node.port.emit({ samples: chunk });
    await new Promise((r) => setTimeout(r, 0));
    expect(writes()).toHaveLength(2);
    const text = (writes()[0].args as { samplesB64: string }).samplesB64;
    expect(Buffer.from(text, 'base64')).toEqual(Buffer.from(chunk.buffer));
  });

  it('logs the worklet diagnostics with three decimals, a missing value as 0', async () => {
    setUp();
    const { node } = await start();
    node.port.emit({ diag: true, micPeak: 0.12345, ttsPeak: 1, ttsChannels: 2 });
    node.port.emit({ diag: true });
    expect(log.slice(-2)).toEqual([
      '[VirtualMic] worklet diag: micPeak=0.123 ttsPeak=1.000 ttsChannels=2',
      '[VirtualMic] worklet diag: micPeak=0.000 ttsPeak=0.000 ttsChannels=0',
    ]);
  });

  it('every 2 s logs the writes since the last tick, and resumes a suspended context', async () => {
    vi.useFakeTimers();
    setUp();
    const { node, ctx } = await start();
    for (let i = 0; i < 50; i++) node.port.emit({ samples: new Float32Array(1920) });
    vi.advanceTimersByTime(2000);
    for (let i = 0; i < 3; i++) node.port.emit({ samples: new Float32Array(1920) });
    ctx.state = 'suspended';
    vi.advanceTimersByTime(2000);
    expect(log.filter((l) => l.includes('writes/2s'))).toEqual([
      '[VirtualMic] writes/2s=50 total=50 ctx.state=running',
      '[VirtualMic] writes/2s=3 total=53 ctx.state=suspended',
    ]);
    expect(ctx.resumeCalls).toBe(1);
  });
});

describe('the interpreter voice', () => {
  function voiceNodes(ctx: FakeAudioContext, stream: FakeMediaStream) {
    const sources = ctx.nodes.filter((n) => n.kind === 'media-stream-source') as FakeSourceNode[];
    const monitor = sources.filter((s) => s.mediaStream === stream).at(-1)!;
    const feed = sources.at(-1)!;
    const agc = ctx.worklets('mic-agc-processor').at(-1)!;
    return { monitor, monitorGain: monitor.connections[0].to as FakeGainNode, feed, agc };
  }

  it('without a mixer only warns', () => {
    setUp();
    mixer.attachTts(new FakeMediaStream([new FakeTrack()]) as unknown as MediaStream);
    expect(log).toEqual(['[VirtualMic] attachTts called but mixer not initialized']);
  });

  it('a stream without audio tracks builds nothing', async () => {
    setUp();
    const { ctx } = await start();
    const before = ctx.nodes.length;
    mixer.attachTts(new FakeMediaStream([new FakeTrack('video')]) as unknown as MediaStream);
    expect(log.at(-1)).toBe('[VirtualMic] attachTts called: tracks=0 ctx.state=running');
    expect(ctx.nodes).toHaveLength(before);
  });

  it('is heard through its monitor gain and mixed, levelled, from a clone of its track', async () => {
    setUp();
    window.localStorage.setItem('lc_tts_volume', '40');
    const { ctx, node } = await start();
    mixer.setVoiceIntoMeeting(true);
    const track = new FakeTrack();
    const stream = new FakeMediaStream([track]);
    mixer.attachTts(stream as unknown as MediaStream);
    const { monitor, monitorGain, feed, agc } = voiceNodes(ctx, stream);

    expect(monitorGain.gain.value).toBe(0.4);
    expect(connectionsOf(monitorGain)).toEqual([['destination', 0]]);
    expect(feed.mediaStream.getTracks()).toEqual(track.clones);
    expect(connectionsOf(feed)).toEqual([['mic-agc-processor', 0]]);
    expect(agc.port.posted).toEqual([{ maxGainDb: 12, seedGainDb: -4 }]);
    expect(agc.connections.map((c) => [c.to, c.input])).toEqual([[node, 1]]);
    expect(monitor.disconnected).toBe(false);
    expect(log.at(-1)).toBe('[VirtualMic] TTS attached (windows: cloned for worklet, leveled): muted=false enabled=true');

    mixer.setTtsVolume(90);
    expect(monitorGain.gain.value).toBe(0.9);
  });

  it.each(storedTtsVolumes)('the monitor gain with %j stored is %d %', async (stored, volume) => {
    setUp();
    if (stored !== null) window.localStorage.setItem('lc_tts_volume', stored);
    const { ctx } = await start();
    const stream = new FakeMediaStream([new FakeTrack()]);
    mixer.attachTts(stream as unknown as MediaStream);
    expect(voiceNodes(ctx, stream).monitorGain.gain.value).toBe(volume / 100);
  });

  it('goes into the meeting only while told so: until then, and after, it is heard through its monitor alone', async () => {
    setUp();
    const { ctx, node, micAgc } = await start();
    const track = new FakeTrack();
    const stream = new FakeMediaStream([track]);
    const intoMixer = () => ctx.worklets('mic-agc-processor').filter((n) => n !== micAgc && !n.disconnected && n.connections.some((c) => c.to === node && c.input === 1));
    mixer.attachTts(stream as unknown as MediaStream);
    const monitorOnly = voiceNodes(ctx, stream);
    expect(connectionsOf(monitorOnly.monitorGain)).toEqual([['destination', 0]]);
    expect(track.clones).toEqual([]);
    expect(intoMixer()).toEqual([]);
    expect(log.at(-1)).toBe('[VirtualMic] TTS attached to the monitor only: the voice does not go into the meeting');

    mixer.setVoiceIntoMeeting(true);
    expect(monitorOnly.monitor.disconnected).toBe(true);
    expect(intoMixer()).toHaveLength(1);
    expect(track.clones).toHaveLength(1);
    const fed = voiceNodes(ctx, stream);
    expect(connectionsOf(fed.monitorGain)).toEqual([['destination', 0]]);

    // An unmute keeps what was told.
    track.onunmute!();
    expect(intoMixer()).toHaveLength(1);

    mixer.setVoiceIntoMeeting(false);
    expect(intoMixer()).toEqual([]);
    expect(track.clones.every((clone) => clone.stopped)).toBe(true);
    const again = voiceNodes(ctx, stream);
    expect(again.monitor.disconnected).toBe(false);
    expect(connectionsOf(again.monitorGain)).toEqual([['destination', 0]]);
    track.onunmute!();
    expect(intoMixer()).toEqual([]);

    // Told again after a detach: nothing is attached, nothing is built.
    mixer.detachTts();
    const before = ctx.nodes.length;
    mixer.setVoiceIntoMeeting(true);
    expect(ctx.nodes).toHaveLength(before);
  });

  it('every unmute rebuilds the voice path and leaves the microphone path alone', async () => {
    setUp();
    const { ctx, micSource, micAgc } = await start();
    mixer.setVoiceIntoMeeting(true);
    const track = new FakeTrack();
    const stream = new FakeMediaStream([track]);
    mixer.attachTts(stream as unknown as MediaStream);
    const first = voiceNodes(ctx, stream);

    track.onunmute!();
    expect(log).toContain('[VirtualMic] TTS track unmute event — reattaching');
    const second = voiceNodes(ctx, stream);
    expect(second.agc).not.toBe(first.agc);
    for (const old of [first.monitor, first.monitorGain, first.feed, first.agc]) expect(old.disconnected).toBe(true);
    expect(track.clones[0].stopped).toBe(true);
    expect(track.clones[1].stopped).toBe(false);
    expect(micSource.disconnected || micAgc.disconnected).toBe(false);

    track.onunmute!();
    expect(voiceNodes(ctx, stream).agc).not.toBe(second.agc);
    expect(second.agc.disconnected).toBe(true);
  });

  it('detachTts disconnects the voice and stops the clone; the mixer stays up', async () => {
    setUp();
    const { ctx } = await start();
    mixer.setVoiceIntoMeeting(true);
    const track = new FakeTrack();
    const stream = new FakeMediaStream([track]);
    mixer.attachTts(stream as unknown as MediaStream);
    const voice = voiceNodes(ctx, stream);
    mixer.detachTts();
    for (const node of [voice.monitor, voice.monitorGain, voice.feed, voice.agc] as FakeNode[]) {
      expect(node.disconnected).toBe(true);
    }
    expect(track.clones[0].stopped).toBe(true);
    expect(track.stopped).toBe(false);
    expect(track.onunmute).toBeNull();
    expect(mixer.isUp()).toBe(true);
  });
});

// The relay's player feeds the level control in the relay's own context: no second context
// whose media-stream queue would keep what a late moment of either context added.
describe("a relay's stream", () => {
  async function relayAndMixer() {
    setUp();
    const relay = await createNativeCaptureStream('mic');
    const ctx = audio.contexts[0];
    const [player] = ctx.worklets('host-audio-processor');
    expect(await mixer.start(relay.stream, { skipInstallCheck: true })).toBe(true);
    return { relay, ctx, player };
  }

  it("is mixed in the relay's context, taken from the player, while the player still feeds the stream", async () => {
    const { ctx, player } = await relayAndMixer();
    expect(audio.contexts).toHaveLength(1);
    expect(ctx.nodes.some((n) => n.kind === 'media-stream-source')).toBe(false);
    expect(connectionsOf(player)).toEqual([['media-stream-destination', 0], ['mic-agc-processor', 0]]);
    const [micAgc] = ctx.worklets('mic-agc-processor');
    expect(connectionsOf(micAgc)).toEqual([['virtual-mic-mixer-processor', 0]]);
    expect(ctx.modules).toEqual(['/host-audio-processor.js', '/audio-worklets/virtual-mic-mixer.js', '/audio-worklets/mic-agc-processor.js']);
  });

  it.each([
    ['the mixer stops first', ['mixer', 'relay']],
    ['the relay is cleaned up while the mixer is up', ['relay', 'mixer']],
  ])('the context closes only when both are done: %s', async (_name, order) => {
    const { relay, ctx, player } = await relayAndMixer();
    for (const [i, who] of order.entries()) {
      if (who === 'mixer') await mixer.stop();
      else relay.cleanup();
      expect(ctx.closed).toBe(i === order.length - 1);
      if (who === 'mixer' && i === 0) {
        expect(player.disconnected).toBe(false);
        expect(connectionsOf(player)).toEqual([['media-stream-destination', 0]]);
      }
    }
    expect(fake.commands().at(-1)).toBe('virtual_mic_stop');
  });

  it('a stream of a relay already cleaned up is taken as a stream, in a context of its own', async () => {
    setUp();
    const relay = await createNativeCaptureStream('mic');
    relay.cleanup();
    expect(await mixer.start(relay.stream, { skipInstallCheck: true })).toBe(true);
    expect(audio.contexts).toHaveLength(2);
    expect(audio.contexts[1].nodes.some((n) => (n as FakeSourceNode).mediaStream === (relay.stream as unknown as FakeMediaStream))).toBe(true);
  });
});

describe('the stop', () => {
  it('tears the whole graph down, stops the ring and clears the flag', async () => {
    setUp();
    const { ctx, node } = await start();
    mixer.setVoiceIntoMeeting(true);
    const track = new FakeTrack();
    mixer.attachTts(new FakeMediaStream([track]) as unknown as MediaStream);
    await mixer.stop();
    expect(ctx.closed).toBe(true);
    for (const n of ctx.nodes) expect(n.disconnected, n.kind).toBe(true);
    expect((node as FakeWorkletNode).port.onmessage).toBeNull();
    expect(track.clones[0].stopped).toBe(true);
    expect(fake.commands().at(-1)).toBe('virtual_mic_stop');
    expect(mixer.isUp()).toBe(false);
    mixer.attachTts(new FakeMediaStream([new FakeTrack()]) as unknown as MediaStream);
    expect(log.at(-1)).toBe('[VirtualMic] attachTts called but mixer not initialized');
  });

  it('when the mixer is down only clears the flag', async () => {
    setUp();
    await mixer.stop();
    expect(fake.calls).toEqual([]);
    expect(mixer.isUp()).toBe(false);
  });

  it('a stop during a start waits for it, so no mixer is left up afterwards', async () => {
    setUp();
    const starting = mixer.start(micStream(), { skipInstallCheck: true });
    await mixer.stop();
    expect(await starting).toBe(true);
    expect(mixer.isUp()).toBe(false);
    expect(audio.contexts[0].closed).toBe(true);
  });
});

describe('two mixers', () => {
  it('each has its own graph, up flag and voice: neither answers for nor tears down the other', async () => {
    setUp();
    const other = createVirtualMicMixer(ttsVolume);
    const otherUps: boolean[] = [];
    other.onUpChange((up) => otherUps.push(up));
    await start();
    expect(other.isUp()).toBe(false);
    other.attachTts(new FakeMediaStream([new FakeTrack()]) as unknown as MediaStream);
    expect(log.at(-1)).toBe('[VirtualMic] attachTts called but mixer not initialized');

    expect(await other.start(micStream(), { skipInstallCheck: true })).toBe(true);
    expect(audio.contexts).toHaveLength(2);
    await mixer.stop();
    expect(audio.contexts.map((c) => c.closed)).toEqual([true, false]);
    expect(other.isUp()).toBe(true);
    await other.stop();
    expect(otherUps).toEqual([true, false]);
  });
});
