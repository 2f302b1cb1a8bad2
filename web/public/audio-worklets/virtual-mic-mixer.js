// Sums the levelled microphone (input 0) and the interpreter voice (input 1) into 40 ms mono
// chunks for the virtual microphone, posted to the page, which hands each one to the host. Its
// own output stays silent: the graph is pulled through it, nothing of the mix is heard here.

const CHUNK_FRAMES = 1920; // 40 ms at 48 kHz
const DIAG_FRAMES = 96000; // 2 s at 48 kHz

class VirtualMicMixerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this._buf = new Float32Array(CHUNK_FRAMES);
    this._fill = 0;
    this._diagFrames = 0;
    this._micPeak = 0;
    this._ttsPeak = 0;
    this._ttsChannels = 0;
  }

  process(inputs, outputs) {
    const mic = inputs[0] && inputs[0][0];
    const voice = inputs[1] || [];
    const out = outputs[0] && outputs[0][0];
    const frames = mic ? mic.length : voice.length > 0 ? voice[0].length : out ? out.length : 128;
    this._ttsChannels = voice.length;

    for (let i = 0; i < frames; i++) {
      const m = mic && i < mic.length ? mic[i] : 0;
      let t = 0;
      let contributing = 0;
      for (let c = 0; c < voice.length; c++) {
        if (i < voice[c].length) {
          t += voice[c][i];
          contributing += 1;
        }
      }
      if (contributing > 1) t /= contributing;
      const am = m < 0 ? -m : m;
      const at = t < 0 ? -t : t;
      if (am > this._micPeak) this._micPeak = am;
      if (at > this._ttsPeak) this._ttsPeak = at;
      const mixed = m + t;
      this._buf[this._fill++] = mixed > 1 ? 1 : mixed < -1 ? -1 : mixed;
      if (this._fill === CHUNK_FRAMES) {
        // The filled chunk itself travels (its buffer is transferred); a fresh one takes its place.
        const chunk = this._buf;
        this.port.postMessage({ samples: chunk }, [chunk.buffer]);
        this._buf = new Float32Array(CHUNK_FRAMES);
        this._fill = 0;
      }
    }
    if (out) out.fill(0);

    this._diagFrames += frames;
    if (this._diagFrames >= DIAG_FRAMES) {
      this.port.postMessage({
        diag: true,
        micPeak: this._micPeak,
        ttsPeak: this._ttsPeak,
        ttsChannels: this._ttsChannels,
      });
      this._diagFrames = 0;
      this._micPeak = 0;
      this._ttsPeak = 0;
    }
    return true;
  }
}

registerProcessor('virtual-mic-mixer-processor', VirtualMicMixerProcessor);
