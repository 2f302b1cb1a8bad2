// The virtual-microphone mixer: the levelled microphone and the interpreter voice, summed in an
// audio worklet into 40 ms chunks that go to the host's virtual-microphone ring. The graph is
// pulled through a silent gain, so nothing of the mix is heard here; the voice is heard through
// its own monitor gain. Each session makes its own with `createVirtualMicMixer`.
import {
  HOST_SAMPLE_RATE,
  relayGraphOf,
  resumeOnUserGesture,
  type RelayGraph,
  virtualMicIsLoaded,
  virtualMicStart,
  virtualMicStop,
  writeVirtualMicSamples,
} from '@/lib/host/native-audio';
import { ignoreError } from '@/lib/errors/ignore-error';

const MIXER_MODULE = '/audio-worklets/virtual-mic-mixer.js';
const AGC_MODULE = '/audio-worklets/mic-agc-processor.js';
const DIAG_INTERVAL_MS = 2000;

// With an explicit count of 1 the graph folds whatever is connected down to one channel.
const MONO: AudioWorkletNodeOptions = {
  channelCount: 1,
  channelCountMode: 'explicit',
  channelInterpretation: 'speakers',
  outputChannelCount: [1],
};

// Nodes are null until made (a failed start tears down what exists) or while not attached.
interface MixerRecord {
  ctx: AudioContext;
  node: AudioWorkletNode | null;
  sink: GainNode | null;
  /** The microphone's way in: a source of its stream, or the output of the relay that made it. */
  micSource: AudioNode | null;
  /** Set when the context is the relay's: handed back at the teardown instead of closed. */
  giveBackContext: (() => void) | null;
  micAgc: AudioWorkletNode | null;
  ttsSource: MediaStreamAudioSourceNode | null;
  ttsLocalGain: GainNode | null;
  ttsWorkletSource: MediaStreamAudioSourceNode | null;
  ttsWorkletStream: MediaStream | null;
  ttsTrack: MediaStreamTrack | null;
  ttsAgc: AudioWorkletNode | null;
  writeCount: number;
  diagTimer: ReturnType<typeof setInterval> | undefined;
  activationCleanup: (() => void) | null;
}

function emptyRecord(ctx: AudioContext, giveBackContext: (() => void) | null = null): MixerRecord {
  return {
    ctx, node: null, sink: null, micSource: null, giveBackContext, micAgc: null,
    ttsSource: null, ttsLocalGain: null, ttsWorkletSource: null, ttsWorkletStream: null, ttsTrack: null, ttsAgc: null,
    writeCount: 0, diagTimer: undefined, activationCleanup: null,
  };
}

/** The default install check: whether the virtual microphone's driver is loaded. */
export async function probeVirtualMicLoaded(): Promise<boolean> {
  try {
    return (await virtualMicIsLoaded()) === true;
  } catch {
    return false;
  }
}

export interface StartVirtualMicMixerOptions {
  skipInstallCheck?: boolean;
  /** Makes sure the virtual microphone is installed; answers whether it is. */
  ensureInstalled?: () => Promise<boolean>;
}

function ignoreFailure(step: () => void): void {
  try {
    step();
  } catch (error) {
    ignoreError('each step of a teardown goes on its own', error);
  }
}

async function tearDown(record: MixerRecord): Promise<void> {
  ignoreFailure(() => clearInterval(record.diagTimer));
  ignoreFailure(() => record.activationCleanup?.());
  const { micSource, micAgc, giveBackContext } = record;
  // The relay's output goes on feeding the relay's stream.
  if (giveBackContext) ignoreFailure(() => micAgc && micSource?.disconnect(micAgc));
  else ignoreFailure(() => micSource?.disconnect());
  for (const node of [micAgc, record.sink, record.node]) ignoreFailure(() => node?.disconnect());
  ignoreFailure(() => {
    if (record.node) record.node.port.onmessage = null;
  });
  if (giveBackContext) giveBackContext();
  else await record.ctx.close().catch((error) => ignoreError('the audio context may be closed already', error));
  await virtualMicStop().catch((error) => ignoreError("the mixer is down either way: the host's virtual microphone may be stopped already", error));
}

function onMixerMessage(record: MixerRecord, data: unknown): void {
  if (data === null || typeof data !== 'object') return;
  const message = data as { diag?: unknown; micPeak?: number; ttsPeak?: number; ttsChannels?: number; samples?: unknown };
  if (message.diag) {
    console.log(
      `[VirtualMic] worklet diag: micPeak=${(message.micPeak ?? 0).toFixed(3)} ` +
        `ttsPeak=${(message.ttsPeak ?? 0).toFixed(3)} ttsChannels=${message.ttsChannels ?? 0}`,
    );
  } else if (message.samples instanceof Float32Array && message.samples.length > 0) {
    record.writeCount += 1;
    writeVirtualMicSamples(message.samples).catch((error) => ignoreError('a block the host refuses is lost: the next block follows', error, 'debug'));
  }
}

// Steps of a start after the install check; the caller tears down whatever a failure leaves.
async function buildGraph(record: MixerRecord, stream: MediaStream, relay: RelayGraph | null): Promise<void> {
  const { ctx } = record;
  record.activationCleanup = resumeOnUserGesture(ctx);
  await ctx.audioWorklet.addModule(MIXER_MODULE);
  await ctx.audioWorklet.addModule(AGC_MODULE);
  const node = new AudioWorkletNode(ctx, 'virtual-mic-mixer-processor', { ...MONO, numberOfInputs: 2, numberOfOutputs: 1 });
  record.node = node;
  node.port.onmessage = (event) => onMixerMessage(record, event.data);

  const sink = ctx.createGain();
  record.sink = sink;
  sink.gain.value = 0;
  node.connect(sink);
  sink.connect(ctx.destination);

  const micSource = relay ? relay.output : ctx.createMediaStreamSource(stream);
  record.micSource = micSource;
  const micAgc = new AudioWorkletNode(ctx, 'mic-agc-processor', { ...MONO, numberOfInputs: 1, numberOfOutputs: 1 });
  record.micAgc = micAgc;
  micAgc.port.postMessage({ minGainDb: 0 });
  micSource.connect(micAgc);
  micAgc.connect(node, 0, 0);

  await virtualMicStart();

  let countAtLastTick = 0;
  record.diagTimer = setInterval(() => {
    const total = record.writeCount;
    console.log(`[VirtualMic] writes/2s=${total - countAtLastTick} total=${total} ctx.state=${ctx.state}`);
    countAtLastTick = total;
    if (ctx.state === 'suspended') ctx.resume().catch((error) => ignoreError('the next tick tries the resume again', error, 'debug'));
  }, DIAG_INTERVAL_MS);
}


/** One mixer and its up flag; the session that makes it is the only one that drives it. */
export interface VirtualMicMixer {
  /**
   * Builds the mixer on the microphone `stream`: true when it is up (also when it already was),
   * false when it did not come up. A start while another one is building answers that one's result.
   */
  start(stream: MediaStream, options?: StartVirtualMicMixerOptions): Promise<boolean>;
  /** Tears the mixer down. */
  stop(): Promise<void>;
  /** Whether the mixer is up: set by a start that succeeded, cleared by a teardown or a failed start. */
  isUp(): boolean;
  /** Calls `listener` on every change of the up flag; answers the function that stops it. */
  onUpChange(listener: (up: boolean) => void): () => void;
  /**
   * Takes the interpreter voice of `stream` (a remote stream of the microphone session): heard
   * through its monitor, and mixed in while the voice goes into the meeting.
   */
  attachTts(stream: MediaStream): void;
  /**
   * Whether the attached voice is mixed into the virtual microphone (off until told: Meeting
   * Record Mode sends no voice into the meeting, whatever the server returns). A change rebuilds
   * the attached voice's path.
   */
  setVoiceIntoMeeting(on: boolean): void;
  /** Disconnects and forgets every node of the interpreter voice; the mixer stays up. */
  detachTts(): void;
  /**
   * Applies a new interpreter-voice volume (0-100) to the local monitor; the session component
   * calls it on every change. A voice attached later reads the setting through `ttsVolume`.
   */
  setTtsVolume(percent: number): void;
}

/** `ttsVolume`: the interpreter voice volume, 0-100, read when a voice is attached. */
export function createVirtualMicMixer(ttsVolume: () => number): VirtualMicMixer {
  let mixer: MixerRecord | null = null;
  let starting: Promise<boolean> | null = null;
  let mixerUp = false;
  let voiceIntoMeeting = false;
  let attached: { stream: MediaStream; track: MediaStreamTrack } | null = null;
  const upListeners = new Set<(up: boolean) => void>();

  function setMixerUp(up: boolean): void {
    if (mixerUp === up) return;
    mixerUp = up;
    for (const listener of upListeners) listener(up);
  }

  async function build(stream: MediaStream, options: StartVirtualMicMixerOptions): Promise<boolean> {
    console.log('[VirtualMic] startVirtualMicMixer invoked');
    if (!options.skipInstallCheck) {
      const check = options.ensureInstalled ?? probeVirtualMicLoaded;
      const installed = await check().catch(() => false);
      if (!installed) return false;
    }

    let record: MixerRecord | null = null;
    try {
      // A relay's stream is mixed in the relay's own context: one clock, no queue between the two.
      const relay = relayGraphOf(stream);
      record = relay ? emptyRecord(relay.context, relay.borrow()) : emptyRecord(new AudioContext({ sampleRate: HOST_SAMPLE_RATE }));
      await buildGraph(record, stream, relay);
      mixer = record;
      setMixerUp(true);
      console.log('[VirtualMic] mixer ready');
      return true;
    } catch (error) {
      console.warn('[VirtualMic] start failed, tearing down', error);
      if (record) await tearDown(record);
      else await virtualMicStop().catch((error) => ignoreError("the start failed and is reported above: the host's virtual microphone may never have started", error));
      setMixerUp(false);
      return false;
    }
  }

  function detachTts(): void {
    attached = null;
    disconnectTts();
  }

  function disconnectTts(): void {
    const record = mixer;
    if (!record) return;
    ignoreFailure(() => {
      if (record.ttsTrack) record.ttsTrack.onunmute = null;
    });
    record.ttsTrack = null;
    ignoreFailure(() => record.ttsSource?.disconnect());
    record.ttsSource = null;
    ignoreFailure(() => record.ttsLocalGain?.disconnect());
    record.ttsLocalGain = null;
    ignoreFailure(() => record.ttsWorkletSource?.disconnect());
    record.ttsWorkletSource = null;
    ignoreFailure(() => record.ttsWorkletStream?.getTracks().forEach((track) => track.stop()));
    record.ttsWorkletStream = null;
    ignoreFailure(() => record.ttsAgc?.disconnect());
    record.ttsAgc = null;
  }

  // Builds the voice path: a local monitor of the stream and, while the voice goes into the
  // meeting, a clone of the track levelled into the mixer's second input. Every unmute of the
  // track builds it again.
  function connectTts(stream: MediaStream, track: MediaStreamTrack): void {
    const record = mixer;
    if (!record) return;
    disconnectTts();
    if (mixer !== record || !record.node) return;
    const { ctx, node } = record;
    attached = { stream, track };
    try {
      record.ttsTrack = track;
      track.onunmute = () => {
        console.log('[VirtualMic] TTS track unmute event — reattaching');
        connectTts(stream, track);
      };
      const ttsSource = ctx.createMediaStreamSource(stream);
      record.ttsSource = ttsSource;
      const ttsLocalGain = ctx.createGain();
      record.ttsLocalGain = ttsLocalGain;
      ttsLocalGain.gain.value = ttsVolume() / 100;
      ttsSource.connect(ttsLocalGain);
      ttsLocalGain.connect(ctx.destination);
      if (!voiceIntoMeeting) {
        console.log('[VirtualMic] TTS attached to the monitor only: the voice does not go into the meeting');
        return;
      }

      const ttsAgc = new AudioWorkletNode(ctx, 'mic-agc-processor', { ...MONO, numberOfInputs: 1, numberOfOutputs: 1 });
      record.ttsAgc = ttsAgc;
      ttsAgc.port.postMessage({ maxGainDb: 12, seedGainDb: -4 });
      const clone = track.clone();
      const ttsWorkletStream = new MediaStream([clone]);
      record.ttsWorkletStream = ttsWorkletStream;
      const ttsWorkletSource = ctx.createMediaStreamSource(ttsWorkletStream);
      record.ttsWorkletSource = ttsWorkletSource;
      ttsWorkletSource.connect(ttsAgc);
      ttsAgc.connect(node, 0, 1);
      console.log(
        `[VirtualMic] TTS attached (windows: cloned for worklet, leveled): muted=${track.muted} enabled=${track.enabled}`,
      );
    } catch (error) {
      console.warn('[VirtualMic] attach TTS failed', error);
    }
  }

  return {
    start(stream, options = {}) {
      if (mixer) return Promise.resolve(true);
      if (starting) return starting;
      const run = build(stream, options).finally(() => {
        starting = null;
      });
      starting = run;
      return run;
    },
    async stop() {
      if (starting) await starting.catch(() => false);
      detachTts();
      const record = mixer;
      mixer = null;
      if (record) await tearDown(record);
      setMixerUp(false);
    },
    isUp: () => mixerUp,
    onUpChange(listener) {
      upListeners.add(listener);
      return () => upListeners.delete(listener);
    },
    attachTts(stream) {
      const record = mixer;
      if (!record) {
        console.warn('[VirtualMic] attachTts called but mixer not initialized');
        return;
      }
      try {
        const tracks = stream.getAudioTracks();
        console.log(`[VirtualMic] attachTts called: tracks=${tracks.length} ctx.state=${record.ctx.state}`);
        if (tracks.length === 0) return;
        connectTts(stream, tracks[0]);
      } catch (error) {
        console.warn('[VirtualMic] attach TTS outer failed', error);
      }
    },
    detachTts,
    setVoiceIntoMeeting(on) {
      if (on === voiceIntoMeeting) return;
      voiceIntoMeeting = on;
      if (attached) connectTts(attached.stream, attached.track);
    },
    setTtsVolume(percent) {
      if (mixer?.ttsLocalGain) mixer.ttsLocalGain.gain.value = percent / 100;
    },
  };
}
