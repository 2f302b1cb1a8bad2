// The page's side of the host's audio: the capture commands, the relay that turns the host's
// "audio-chunk" events of one capture into a live media stream, and the virtual microphone's
// commands.
import { decodeBase64, encodeBase64 } from './base64';
import type { Unlisten } from './bridge';
import { invokeCommand, type WasapiDeviceInfo } from './commands';
import { listen, type AudioChunkEvent } from './events';
import { ignoreError } from '@/lib/errors/ignore-error';

/** The host's only capture rate. */
export const HOST_SAMPLE_RATE = 48000;

export function listAudioDevices(): Promise<WasapiDeviceInfo[]> {
  return invokeCommand('list_audio_devices');
}

/** Starts the host capture `source` (the capture key; the mode when missing or empty). */
export async function startAudioCapture(mode: string, deviceId?: string | null, source?: string | null): Promise<void> {
  await invokeCommand('start_audio_capture', { mode, deviceId: deviceId || null, source: source || mode });
}

/** Stops the host capture `source`; without one, every capture. */
export async function stopAudioCapture(source?: string | null): Promise<void> {
  await invokeCommand('stop_audio_capture', { source: source === undefined ? null : source });
}

export async function virtualMicStart(): Promise<void> {
  await invokeCommand('virtual_mic_start');
}

export async function virtualMicStop(): Promise<void> {
  await invokeCommand('virtual_mic_stop');
}

export function virtualMicIsLoaded(): Promise<boolean> {
  return invokeCommand('virtual_mic_is_loaded');
}

/** Sends mono samples to the virtual microphone's ring, as little-endian 32-bit floats. */
export function writeVirtualMicSamples(samples: Float32Array): Promise<void> {
  const bytes = new Uint8Array(samples.buffer, samples.byteOffset, samples.byteLength);
  return invokeCommand('virtual_mic_write', { samplesB64: encodeBase64(bytes) }).then(() => undefined);
}

/**
 * Resumes a suspended audio context at the first pointer or key press. Answers the function
 * that removes the listeners; they also go by themselves once the context runs or is closed.
 */
export function resumeOnUserGesture(ctx: BaseAudioContext & { resume(): Promise<void> }): () => void {
  if (ctx.state !== 'suspended') return () => {};
  let removed = false;
  const remove = () => {
    if (removed) return;
    removed = true;
    window.removeEventListener('pointerdown', attempt, true);
    window.removeEventListener('keydown', attempt, true);
    ctx.removeEventListener('statechange', recheck);
  };
  function recheck() {
    if (ctx.state === 'running' || ctx.state === 'closed') remove();
  }
  function attempt() {
    if (removed) return;
    if (ctx.state === 'suspended') ctx.resume().catch((error) => ignoreError('the next gesture tries the resume again', error, 'debug')).finally(recheck);
    else recheck();
  }
  window.addEventListener('pointerdown', attempt, true);
  window.addEventListener('keydown', attempt, true);
  ctx.addEventListener('statechange', recheck);
  attempt();
  return remove;
}

/**
 * The audio graph behind a relay's stream, for a consumer of the stream in this page: built in
 * the relay's context, it takes the played samples straight from `output`, without the hop of a
 * media stream between two contexts, whose queue keeps every delay a late moment added.
 */
export interface RelayGraph {
  context: AudioContext;
  /** The node that plays the chunks into the stream. */
  output: AudioNode;
  /** Keeps the context open for the caller until the answered function is called. */
  borrow(): () => void;
}

// Only a relay's own streams are found here; any other stream is consumed as a stream.
const relayGraphs = new WeakMap<MediaStream, RelayGraph>();

/** The graph of the relay that made `stream`, or null for any other stream. */
export function relayGraphOf(stream: MediaStream): RelayGraph | null {
  return relayGraphs.get(stream) ?? null;
}

export interface NativeCaptureStream {
  /** One mono audio track playing the capture's chunks. */
  stream: MediaStream;
  /** Releases everything the relay made; the host capture itself is the caller's. */
  cleanup: () => void;
}

/**
 * The mono samples of one chunk, in a buffer of their own: interleaved frames are averaged over
 * their channels.
 */
function monoSamples(chunk: AudioChunkEvent): Float32Array {
  const bytes = decodeBase64(chunk.samples_b64);
  const samples = new Float32Array(bytes.buffer, 0, bytes.length >> 2);
  const channels = chunk.channels;
  if (!(channels > 1)) return samples;
  const frames = Math.floor(samples.length / channels);
  const mono = new Float32Array(frames);
  for (let t = 0; t < frames; t++) {
    let sum = 0;
    for (let c = 0; c < channels; c++) sum += samples[t * channels + c];
    mono[t] = sum / channels;
  }
  return mono;
}

/**
 * Relays the host capture under the key `source` ("mic" or "loopback") into a media stream,
 * whose track ends when the host capture ends by itself. Create it before starting the
 * capture, so that no chunk arrives before the listener.
 */
export async function createNativeCaptureStream(source: string): Promise<NativeCaptureStream> {
  const ctx = new AudioContext({ sampleRate: HOST_SAMPLE_RATE });
  const removeGestureListeners = resumeOnUserGesture(ctx);
  let node: AudioWorkletNode | null = null;
  let stream: MediaStream | null = null;
  let unlisten: Unlisten | null = null;
  let unlistenEnd: Unlisten | null = null;
  let removeMeterSwitch = () => {};
  let borrowers = 0;
  let released = false;
  const closeWhenFree = () => {
    if (released && borrowers === 0) ctx.close().catch((error) => ignoreError('the audio context may be closed already', error));
  };

  const release = () => {
    if (unlisten) void unlisten().catch((error) => ignoreError('the capture is ending: a listener already gone needs no removal', error));
    if (unlistenEnd) void unlistenEnd().catch((error) => ignoreError('the capture is ending: a listener already gone needs no removal', error));
    unlisten = unlistenEnd = null;
    removeGestureListeners();
    removeMeterSwitch();
    if (node) {
      node.port.onmessage = null;
      node.disconnect();
    }
    released = true;
    if (stream) relayGraphs.delete(stream);
    closeWhenFree();
  };

  try {
    await ctx.audioWorklet.addModule('/host-audio-processor.js');
    const player = new AudioWorkletNode(ctx, 'host-audio-processor', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [1],
    });
    node = player;
    const destination = ctx.createMediaStreamDestination();
    player.connect(destination);

    if (source === 'mic') {
      player.port.onmessage = (event: MessageEvent<{ rms?: unknown }>) => {
        const rms = event.data?.rms;
        if (typeof rms === 'number') window.dispatchEvent(new CustomEvent('lc-mic-rms', { detail: rms }));
      };
      const onMeterSwitch = (event: Event) =>
        player.port.postMessage({ rmsEnabled: Boolean((event as CustomEvent).detail) });
      window.addEventListener('lc-mic-rms-enable', onMeterSwitch);
      removeMeterSwitch = () => window.removeEventListener('lc-mic-rms-enable', onMeterSwitch);
    }

    unlisten = await listen('audio-chunk', (event) => {
      const chunk = event.payload;
      if (!chunk || chunk.source !== source) return;
      let samples: Float32Array;
      try {
        samples = monoSamples(chunk);
      } catch {
        return; // not base64: the chunk is lost, the stream goes on
      }
      // The array is the relay's own: handed over, not copied again for the rendering thread.
      player.port.postMessage({ samples }, [samples.buffer]);
    });

    // A host capture that ended by itself sends no more chunks: the track ends as an unplugged
    // device's does, so that its user does not go on with silence.
    unlistenEnd = await listen('audio-capture-ended', (event) => {
      if (event.payload?.source !== source) return;
      const live = destination.stream.getAudioTracks().filter((track) => track.readyState !== 'ended');
      if (live.length === 0) return;
      console.warn(`[Audio] host capture ${source} ended (${String(event.payload.reason)})`);
      for (const track of live) {
        track.stop();
        // stop() fires no "ended" of its own.
        track.dispatchEvent(new Event('ended'));
      }
    });

    stream = destination.stream;
    relayGraphs.set(stream, {
      context: ctx,
      output: player,
      borrow() {
        borrowers += 1;
        let given = false;
        return () => {
          if (given) return;
          given = true;
          borrowers -= 1;
          closeWhenFree();
        };
      },
    });
    return { stream: destination.stream, cleanup: release };
  } catch (error) {
    release();
    throw error;
  }
}
