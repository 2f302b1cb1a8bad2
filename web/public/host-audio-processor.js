// Plays the mono sample arrays that the page receives from the host's capture, with a bounded
// queue so that the relayed stream's delay stays small, and optionally reports the RMS level of
// what it played.

const MAX_QUEUED_SAMPLES = 5760; // 120 ms at 48 kHz: six microphone chunks
const RMS_WINDOW = 2400; // 50 ms at 48 kHz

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
