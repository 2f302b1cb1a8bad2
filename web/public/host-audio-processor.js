// Plays the mono sample arrays that the page receives from the host's capture, with a bounded
// queue so that the relayed stream's delay stays small, and optionally reports the RMS level of
// what it played.

const MAX_QUEUED_SAMPLES = 5760; // 120 ms at 48 kHz: six microphone chunks
const RMS_WINDOW = 2400; // 50 ms at 48 kHz
// The queue absorbs the chunks' uneven arrival; what of it stayed unplayed through two chunk
// periods while chunks kept arriving behind it is only delay (a context that started late, a
// burst after a stall): it is dropped down to 10 ms at once, so that a late moment of the page
// costs the stream no lasting delay. A queue that nothing refills is played out whole.
const TRIM_WINDOW = 1920; // 40 ms at 48 kHz: two microphone chunks, each trough of the queue seen
const TRIM_KEEP = 480; // 10 ms at 48 kHz

class HostAudioProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.currentChunk = null;
    this.currentOffset = 0;
    this.queuedSamples = 0;
    this.rmsSum = 0;
    this.rmsCount = 0;
    this.rmsEnabled = false;
    this.lowWater = Infinity;
    this.windowFrames = 0;
    this.arrived = false;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message === null || typeof message !== 'object') return;
    if ('rmsEnabled' in message) {
      this.rmsEnabled = Boolean(message.rmsEnabled);
      this.rmsSum = 0;
      this.rmsCount = 0;
      return;
    }
    const samples = message.samples;
    if (!(samples instanceof Float32Array) || samples.length === 0) return;
    // What was still waiting when the next chunk came is the queue's trough.
    this.lowWater = Math.min(this.lowWater, this.backlog());
    this.arrived = true;
    this.chunks.push(samples);
    this.queuedSamples += samples.length;
    // The oldest array goes only while another is queued, so one long array is still played.
    while (this.queuedSamples > MAX_QUEUED_SAMPLES && this.chunks.length > 1) {
      this.queuedSamples -= this.chunks.shift().length;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0] && outputs[0][0];
    if (!out) return true;
    this.trim(out.length);
    let filled = 0;
    while (filled < out.length) {
      if (this.currentChunk === null || this.currentOffset >= this.currentChunk.length) {
        if (this.chunks.length === 0) {
          out.fill(0, filled);
          break;
        }
        this.currentChunk = this.chunks.shift();
        this.queuedSamples -= this.currentChunk.length;
        this.currentOffset = 0;
      }
      const chunk = this.currentChunk;
      const n = Math.min(out.length - filled, chunk.length - this.currentOffset);
      // A plain loop: no view objects on the rendering thread.
      for (let i = 0; i < n; i++) out[filled + i] = chunk[this.currentOffset + i];
      this.currentOffset += n;
      filled += n;
    }
    if (this.rmsEnabled) this.meter(out);
    return true;
  }

  // The samples waiting before this block is played: the rest of the current array and the queue.
  backlog() {
    const rest = this.currentChunk === null ? 0 : this.currentChunk.length - this.currentOffset;
    return rest + this.queuedSamples;
  }

  trim(blockLength) {
    const waiting = this.backlog();
    if (waiting < this.lowWater) this.lowWater = waiting;
    this.windowFrames += blockLength;
    if (this.windowFrames < TRIM_WINDOW) return;
    let surplus = this.arrived ? this.lowWater - TRIM_KEEP : 0;
    this.lowWater = Infinity;
    this.windowFrames = 0;
    this.arrived = false;
    while (surplus > 0) {
      if (this.currentChunk === null || this.currentOffset >= this.currentChunk.length) {
        if (this.chunks.length === 0) return;
        this.currentChunk = this.chunks.shift();
        this.queuedSamples -= this.currentChunk.length;
        this.currentOffset = 0;
      }
      const n = Math.min(surplus, this.currentChunk.length - this.currentOffset);
      this.currentOffset += n;
      surplus -= n;
    }
  }

  meter(block) {
    for (let i = 0; i < block.length; i++) this.rmsSum += block[i] * block[i];
    this.rmsCount += block.length;
    if (this.rmsCount >= RMS_WINDOW) {
      this.port.postMessage({ rms: Math.sqrt(this.rmsSum / this.rmsCount) });
      this.rmsSum = 0;
      this.rmsCount = 0;
    }
  }
}

registerProcessor('host-audio-processor', HostAudioProcessor);
