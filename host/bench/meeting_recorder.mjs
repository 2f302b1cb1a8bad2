// The meeting program's side of the voice path: a headless Chromium of its own (Debian's) that
// records the virtual microphone and, in the same audio context, the raw microphone, both with
// the browser's processing off, as a meeting program asks for them. A worklet keeps the largest
// magnitude of every millisecond of both; the analysis finds the burst onsets (the delay of the
// virtual microphone behind the raw one, heard by the same recorder on one clock) and the silent
// gaps inside the continuous tone.
// usage: node meeting_recorder.mjs SECONDS VMIC_LABEL RAW_LABEL TONE_FROM TONE_SECONDS > result.json
// (the tone starts TONE_FROM seconds after the first burst)
// Prints "recording" on stderr once both tracks run; the caller then plays the signal.
import http from 'node:http';
import { chromium } from 'playwright-core';

const [secondsText, vmicLabel, rawLabel, toneFromText, toneText] = process.argv.slice(2);
const seconds = Number(secondsText);

const worklet = `
class Envelope extends AudioWorkletProcessor {
  constructor() { super(); this.peaks = [[], []]; this.cur = [0, 0]; this.n = 0; this.start = -1; }
  process(inputs) {
    const input = inputs[0];
    if (this.start < 0) this.start = currentFrame;
    for (let c = 0; c < 2; c++) {
      const x = input[c];
      let m = this.cur[c];
      if (x) for (let i = 0; i < x.length; i++) { const a = x[i] < 0 ? -x[i] : x[i]; if (a > m) m = a; }
      this.cur[c] = m;
    }
    this.n += 128;
    // 48 samples a millisecond; blocks of 128 end on a whole millisecond every 3 blocks.
    while (this.n >= 48) {
      this.n -= 48;
      for (let c = 0; c < 2; c++) { this.peaks[c].push(this.cur[c]); this.cur[c] = 0; }
    }
    if (this.peaks[0].length >= 500) {
      this.port.postMessage({ vmic: this.peaks[0], raw: this.peaks[1] });
      this.peaks = [[], []];
    }
    return true;
  }
}
registerProcessor('envelope', Envelope);`;

const page = `<!doctype html><script>
window.result = null;
window.startRecording = async (vmicLabel, rawLabel) => {
  const first = await navigator.mediaDevices.getUserMedia({ audio: true });
  first.getTracks().forEach((t) => t.stop());
  const inputs = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'audioinput');
  const find = (label) => {
    const d = inputs.find((i) => i.label.includes(label));
    if (!d) throw new Error('no input ' + label + ' among ' + inputs.map((i) => i.label).join(' | '));
    return d.deviceId;
  };
  const open = (label) => navigator.mediaDevices.getUserMedia({ audio: { deviceId: { exact: find(label) },
    echoCancellation: false, noiseSuppression: false, autoGainControl: false, channelCount: 1 } });
  const [vmic, raw] = [await open(vmicLabel), await open(rawLabel)];
  const ctx = new AudioContext({ sampleRate: 48000 });
  await ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([${JSON.stringify(worklet)}], { type: 'text/javascript' })));
  const merger = ctx.createChannelMerger(2);
  ctx.createMediaStreamSource(vmic).connect(merger, 0, 0);
  ctx.createMediaStreamSource(raw).connect(merger, 0, 1);
  const node = new AudioWorkletNode(ctx, 'envelope', { numberOfInputs: 1, numberOfOutputs: 0,
    channelCount: 2, channelCountMode: 'explicit', channelInterpretation: 'discrete' });
  merger.connect(node);
  // Each message: the wall clock at its arrival beside the milliseconds recorded so far, which
  // dates every millisecond of the recording.
  window.envelope = { vmic: [], raw: [], clock: [] };
  node.port.onmessage = (e) => {
    window.envelope.vmic.push(...e.data.vmic); window.envelope.raw.push(...e.data.raw);
    window.envelope.clock.push([performance.timeOrigin + performance.now(), window.envelope.raw.length]);
  };
  await ctx.resume();
  return ctx.state;
};
</script>`;

const server = http.createServer((_, res) => res.writeHead(200, { 'content-type': 'text/html' }).end(page));
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const asRoot = process.getuid?.() === 0;
const browser = await chromium.launch({
  executablePath: process.env.VEMORA_CHROMIUM ?? '/usr/bin/chromium', headless: true, chromiumSandbox: !asRoot,
  args: [...(asRoot ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run', '--use-fake-ui-for-media-stream',
    '--autoplay-policy=no-user-gesture-required'],
});
try {
  const tab = await browser.newPage();
  await tab.goto(`http://127.0.0.1:${server.address().port}/`);
  const state = await tab.evaluate(([v, r]) => window.startRecording(v, r), [vmicLabel, rawLabel]);
  if (state !== 'running') throw new Error(`the recorder's audio context is ${state}`);
  console.error('recording');
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const env = await tab.evaluate(() => window.envelope);
  console.log(JSON.stringify(analyse(env)));
} finally {
  await browser.close();
  server.close();
}

// Onsets: a millisecond above 0.05 after at least 150 ms below it. Gaps: runs of more than 20 ms
// below 0.01 inside the tone (shifted by the measured delay for the virtual microphone), less
// 300 ms at either end.
function analyse({ vmic, raw, clock }) {
  // The earliest arrival, less the milliseconds it carried, is the least delayed clock reading.
  const origin = Math.min(...clock.map(([at, n]) => at - n));
  const onsets = (env) => {
    const out = [];
    let quiet = 150;
    env.forEach((v, i) => {
      if (v > 0.05) {
        if (quiet >= 150) out.push(i);
        quiet = 0;
      } else quiet++;
    });
    return out;
  };
  const rawOnsets = onsets(raw);
  const vmicOnsets = onsets(vmic);
  const delays = [];
  for (const r of rawOnsets) {
    const v = vmicOnsets.find((t) => t >= r - 20 && t < r + 450);
    if (v !== undefined) delays.push(v - r);
  }
  const sorted = [...delays].sort((a, b) => a - b);
  const pick = (q) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1)))] : null);
  const median = pick(0.5);
  // The tone, as the signal plays it after the first burst.
  const first = rawOnsets.length ? rawOnsets[0] : 0;
  const best = [first + Number(toneFromText) * 1000, first + (Number(toneFromText) + Number(toneText)) * 1000];
  const gaps = (env, shift) => {
    const out = [];
    let run = 0;
    for (let i = best[0] + shift + 300; i < best[1] + shift - 300 && i < env.length; i++) {
      if (env[i] < 0.01) run++;
      else {
        if (run > 20) out.push(run);
        run = 0;
      }
    }
    if (run > 20) out.push(run);
    return out;
  };
  return {
    raw_heard: rawOnsets.map((i) => origin + i), vmic_heard: vmicOnsets.map((i) => origin + i),
    recorded_ms: raw.length, clock_span_ms: clock.length ? clock[clock.length - 1][0] - clock[0][0] : 0,
    bursts: rawOnsets.length, matched: delays.length, delay_ms: { median, p90: pick(0.9), max: pick(1) },
    tone_ms: Math.min(best[1], raw.length) - best[0], gaps_vmic: gaps(vmic, median ?? 0), gaps_raw: gaps(raw, 0),
  };
}
