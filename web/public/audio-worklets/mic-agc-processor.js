// Level control of one mono path in the page's audio graph: the same algorithm as the host's
// capture level control, run per render block in double precision. Messages set its targets;
// it never posts back.

const dbToLinear = (db) => Math.pow(10, db / 20);

// Message key -> the field its dB value sets.
const DB_KEYS = {
  targetDb: 'targetRms',
  maxGainDb: 'maxGain',
  minGainDb: 'minGain',
  noiseCeilingDb: 'noiseCeiling',
  seedGainDb: 'currentGain',
};

const PEAK_LIMIT = 0.95;
const PEAK_CEILING = 0.98;
const LEAST_LEVEL = 1e-6;

class MicAgcProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    const rate = typeof sampleRate === 'number' && sampleRate > 0 ? sampleRate : 48000;
    const t = 128 / rate;
    this.enabled = true;
    this.targetRms = dbToLinear(-18);
    this.maxGain = dbToLinear(40);
    this.minGain = dbToLinear(-12);
    this.noiseCeiling = dbToLinear(-38);
    this.riseFastFactor = Math.pow(10, (24 * t) / 20);
    this.riseSlowFactor = Math.pow(10, (6 * t) / 20);
    this.fallFactor = Math.pow(10, (-24 * t) / 20);
    this.convergeRatio = dbToLinear(2);
    this.absFloor = dbToLinear(-60);
    this.gateMargin = dbToLinear(9);
    this.floorUp = 1 - Math.exp(-t / 3.0);
    this.floorDown = 1 - Math.exp(-t / 0.3);
    this.speechAlpha = 1 - Math.exp(-t / 2.0);
    this.warmupBlocks = Math.round(0.25 / t);

    this.noiseFloor = dbToLinear(-45);
    this.speechLevel = 0;
    this.speechBlocks = 0;
    this.currentGain = 1;
    this.converged = false;

    this.port.onmessage = (event) => this.configure(event.data);
  }

  configure(message) {
    if (message === null || typeof message !== 'object') return;
    if ('enabled' in message) {
      this.enabled = Boolean(message.enabled);
      if (!this.enabled) this.currentGain = 1;
    }
    for (const key in DB_KEYS) {
      const value = message[key];
      if (typeof value === 'number' && Number.isFinite(value)) this[DB_KEYS[key]] = dbToLinear(value);
    }
  }

  process(inputs, outputs) {
    const out = outputs[0] && outputs[0][0];
    if (!out) return true;
    const x = inputs[0] && inputs[0][0];
    if (!x || x.length === 0) {
      out.fill(0);
      return true;
    }
    const n = Math.min(x.length, out.length);
    if (n < out.length) out.fill(0, n);
    if (!this.enabled) {
      for (let i = 0; i < n; i++) out[i] = x[i];
      return true;
    }
    this.adapt(x);
    const gain = this.currentGain;
    const rest = 1 - PEAK_LIMIT;
    for (let i = 0; i < n; i++) {
      const v = x[i];
      let s = (Number.isFinite(v) ? v : 0) * gain;
      if (s > PEAK_LIMIT) s = PEAK_LIMIT + rest * Math.tanh((s - PEAK_LIMIT) / rest);
      else if (s < -PEAK_LIMIT) s = -(PEAK_LIMIT + rest * Math.tanh((-s - PEAK_LIMIT) / rest));
      out[i] = s;
    }
    return true;
  }

  // Measures the block, moves the noise floor and the gain, and protects the peak.
  adapt(x) {
    const n = x.length;
    let peak = 0;
    let sum = 0;
    for (let i = 0; i < n; i++) {
      // One NaN or infinity would poison the noise floor and freeze the gain, as natively.
      const v = Number.isFinite(x[i]) ? x[i] : 0;
      const a = v < 0 ? -v : v;
      if (a > peak) peak = a;
      sum += v * v;
    }
    const rms = Math.sqrt(sum / n);

    const k = rms < this.noiseFloor ? this.floorDown : this.floorUp;
    this.noiseFloor += k * (rms - this.noiseFloor);
    if (this.noiseFloor < LEAST_LEVEL) this.noiseFloor = LEAST_LEVEL;

    if (rms > this.absFloor && rms > this.noiseFloor * this.gateMargin) {
      this.speechLevel += this.speechAlpha * (rms - this.speechLevel);
      if (this.speechBlocks <= this.warmupBlocks) this.speechBlocks += 1;
      if (this.speechBlocks > this.warmupBlocks && this.speechLevel > LEAST_LEVEL) {
        let desired = this.targetRms / this.speechLevel;
        const noiseCap = this.noiseCeiling / Math.max(this.noiseFloor, LEAST_LEVEL);
        if (desired > noiseCap) desired = noiseCap;
        if (desired > this.maxGain) desired = this.maxGain;
        if (desired < this.minGain) desired = this.minGain;
        if (desired > this.currentGain) {
          const step = this.converged ? this.riseSlowFactor : this.riseFastFactor;
          this.currentGain = Math.min(desired, this.currentGain * step);
        } else {
          this.currentGain = Math.max(desired, this.currentGain * this.fallFactor);
        }
        if (desired / this.convergeRatio < this.currentGain && this.currentGain < desired * this.convergeRatio) {
          this.converged = true;
        }
      }
    }

    if (peak * this.currentGain > PEAK_CEILING) this.currentGain = PEAK_CEILING / peak;
  }
}

registerProcessor('mic-agc-processor', MicAgcProcessor);
