#!/usr/bin/env bash
# Voice to meeting: the program built against the stand-ins records on a private PulseAudio
# with the virtual microphone's stand-in driver running, and a headless Chromium of its own
# records, as a meeting program does, the virtual microphone and the raw microphone in one audio
# context. The signal played into the microphone is bursts (the delay of the virtual microphone
# behind the raw one) and then a continuous tone (silent gaps over 20 ms). Runs on the quiet
# machine, with stress-ng running twice as many workers as cores, and at a load of twice the cores
# (stressors added only up to that, counting what already runs), in two rounds of the three. The
# page and the ring are watched on the way: when a burst reaches the page as an "audio-chunk"
# event and as a virtual_mic_write, when the ring holds it and the driver takes it, each heard
# burst followed back through them; and the writer's lead in the ring. $1: seconds of bursts per run (default 10). Runs itself in a
# network namespace of its own (the stand-ins' ports are fixed).
if [ -z "${VEMORA_PROBE_NETNS:-}" ]; then
  exec unshare -n env VEMORA_PROBE_NETNS=1 sh -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
fi
source "$(dirname "$0")/../tests/blackbox/lib.sh"
source "$(dirname "$0")/../tests/blackbox/audio_helpers.sh"
bursts_seconds=${1:-10}
tone_seconds=8
here=$(cd "$(dirname "$0")" && pwd)
VEMORA_STANDINS_BUILD=${VEMORA_STANDINS_BUILD:-$BUILD/against-standins}
vmicd=$BUILD/vemora-vmicd
command -v stress-ng >/dev/null || fail "no stress-ng (scripts/bench installs it)"

echo "probe: work folder $WORK" >&2
start_signed_in_services
start_pulse
export VEMORA_VMIC_RING="/vemora_vmic_meeting_$$"
"$vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'grep -q "ready: " "$WORK/vmicd.log"' 20 || fail "the virtual microphone's driver: $(cat "$WORK/vmicd.log")"

# What the program and the recorder play (the interpreter voice) goes to a sink of its own, not
# into the microphone.
pactl load-module module-null-sink sink_name=probe_speakers sink_properties=device.description=ProbeSpeakers >/dev/null
pactl set-default-sink probe_speakers >/dev/null
start_xvfb
export QT_LOGGING_RULES="js.info=true"
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"
sign_in_program meet-access meet-refresh /r
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r: $(tail -5 "$WORK/vemora.log")"
page_eval 'window.dispatchEvent(new CustomEvent("lc-vmic-installed-changed", { detail: { installed: true } })), true' >/dev/null
wait_until 'grep -q "\[VirtualMic\] mixer ready" "$WORK/vemora.log"' 30 || fail "no mixer: $(grep VirtualMic "$WORK/vemora.log" | tail -3)"
echo "probe: the mixer is up; recording" >&2
# The meeting is to hear the user alone: the interpreter voice that the sessions send back is
# mixed into the virtual microphone too, so its tracks are switched off as they arrive (a
# clone of a disabled track is disabled as well).
page_eval '(() => {
  const Native = window.RTCPeerConnection;
  window.RTCPeerConnection = class extends Native {
    constructor(...args) { super(...args); this.addEventListener("track", (e) => { e.track.enabled = false; }); }
  };
  return true;
})()' >/dev/null
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "not recording: $(grep -E '\[(WebRTC|Audio|PassThrough)\]' "$WORK/vemora.log" | tail -5)"

# The page's own view of each burst: when the chunk that holds it arrives and when the write that
# holds it leaves, on the wall clock (ms since the epoch), beside the other processes' clocks.
page_eval '(() => {
  const host = window.__VEMORA_HOST__;
  const b64 = (s) => { const bin = atob(s); const u = new Uint8Array(bin.length); for (let i = 0; i < bin.length; i++) u[i] = bin.charCodeAt(i); return new Float32Array(u.buffer); };
  const watch = (list) => { let quiet = 7200; return (samples) => {
    for (let i = 0; i < samples.length; i++) {
      if (Math.abs(samples[i]) > 0.05) { if (quiet >= 7200) list.push(performance.timeOrigin + performance.now()); quiet = 0; } else quiet++;
    } }; };
  window.__probe = { chunk: [], write: [], chunkLate: 0, writeLate: 0 };
  // Arrivals held back past what the next stage keeps in hand: chunks more than 40 ms apart,
  // writes more than 70 ms apart (40 ms blocks and the 30 ms lead of the ring).
  const late = (key, bound) => { let last = 0; return () => { const now = performance.now(); if (last && now - last > bound) window.__probe[key]++; last = now; }; };
  const chunkGap = late("chunkLate", 40), writeGap = late("writeLate", 70);
  const onChunk = watch(window.__probe.chunk), onWrite = watch(window.__probe.write);
  host.listen("audio-chunk", (e) => { if (e.payload && e.payload.source === "mic") { chunkGap(); onChunk(b64(e.payload.samples_b64)); } });
  // The bridge is frozen, the transport of its web channel is not: each write is seen as it leaves.
  const transport = qt.webChannelTransport, send = transport.send.bind(transport);
  transport.send = (text) => {
    if (text.includes("virtual_mic_write")) {
      try {
        const call = JSON.parse(text), message = JSON.parse(call.args[0]);
        if (message.cmd === "virtual_mic_write") { writeGap(); onWrite(b64(message.payload.samplesB64)); }
      } catch {}
    }
    return send(text);
  };
  return typeof transport.send;
})()' >"$WORK/hook.txt"
[ "$(cat "$WORK/hook.txt")" = '{"value":"function"}' ] || echo "probe: the page's writes are not watched: $(cat "$WORK/hook.txt")" >&2

# Bursts: 40 ms of 1 kHz every 500 ms, then the tone: 440 Hz, amplitude 0.1, then 1 s of silence.
python3 - "$WORK/signal.raw" "$bursts_seconds" "$tone_seconds" <<'PY'
import array, math, sys
path, bursts, tone = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
rate = 48000
out = array.array("f")
for n in range(int(bursts * rate)):
  x = 0.3 * math.sin(2 * math.pi * 1000 * n / rate) if n % (rate // 2) < rate * 0.04 else 0.0
  out.extend((x, x))
for n in range(int(tone * rate)):
  x = 0.1 * math.sin(2 * math.pi * 440 * n / rate)
  out.extend((x, x))
out.extend([0.0] * (2 * rate))
open(path, "wb").write(out.tobytes())
PY

# The ring as the driver sees it, every 2 ms: when a burst is written (write_pos passes it) and
# when the driver takes it (read_pos passes it), on the wall clock, and the writer's lead.
ring_watch() {
  python3 - "/dev/shm/${VEMORA_VMIC_RING#/}" "$1" <<'PY'
import array, json, mmap, os, statistics, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY); size = os.fstat(fd).st_size
view = mmap.mmap(fd, size, prot=mmap.PROT_READ)
cap = int.from_bytes(view[16:20], "little")
end = time.monotonic() + float(sys.argv[2])
pos = lambda: (int.from_bytes(view[24:32], "little"), int.from_bytes(view[32:40], "little"))
w0, _ = pos(); quiet = 7200; pending = []; written = []; taken = []; leads = []; dry = 0; was_dry = False
while time.monotonic() < end:
  w, r = pos(); now = time.time() * 1000
  leads.append(max(0, w - r) / 48.0)
  # The reader at or past the writer: it passes silence until the writer restarts its lead.
  if (w <= r) and not was_dry: dry += 1
  was_dry = w <= r
  if w > w0 and w - w0 < cap:
    samples = array.array("f")
    for p in range(w0, w):
      s = p % cap
      samples.frombytes(view[40 + 4 * s:44 + 4 * s])
    for i, x in enumerate(samples):
      if abs(x) > 0.05:
        if quiet >= 7200: written.append(now); pending.append((w0 + i, now))
        quiet = 0
      else: quiet += 1
  w0 = max(w0, w)
  while pending and r > pending[0][0]:
    taken.append(now); pending.pop(0)
  time.sleep(0.002)
leads.sort()
json.dump({"written": written, "taken": taken, "dry": dry, "lead_median": statistics.median(leads),
           "lead_p90": leads[int(0.9 * (len(leads) - 1))]}, sys.stdout)
PY
}

# Beside the stand-ins' bundle, where the web project's packages resolve.
cp "$here/meeting_recorder.mjs" "$WORK/meeting_recorder.mjs"
one_run() {
  local name=$1 total=$((bursts_seconds + tone_seconds + 3))
  echo "probe: run $name" >&2
  page_eval '(() => { const p = window.__probe; p.chunk.length = 0; p.write.length = 0; p.chunkLate = 0; p.writeLate = 0; return true; })()' >/dev/null
  node "$WORK/meeting_recorder.mjs" "$total" "Vemora Virtual Microphone" "TestMic" "$bursts_seconds" "$tone_seconds" >"$WORK/$name.json" 2>"$WORK/$name.err" &
  local recorder=$!
  wait_until "grep -q recording '$WORK/$name.err'" 60 || fail "the meeting recorder did not start: $(cat "$WORK/$name.err")"
  sleep 1
  local t0=${EPOCHREALTIME/./}
  pacat --latency-msec=20 --format=float32le --rate=48000 --channels=2 -d vemora_test_sink "$WORK/signal.raw" &
  local player=$!
  ring_watch "$((bursts_seconds + tone_seconds + 1))" >"$WORK/$name.ring.json" &
  local watcher=$!
  wait $player
  wait "$recorder" || fail "the meeting recorder failed: $(cat "$WORK/$name.err")"
  page_eval '(() => window.__probe)()' >"$WORK/$name.page.json"
  wait "$watcher"
  echo "$t0" >"$WORK/$name.t0"
}

# The mean count of runnable threads over a second, the machine's own load of the moment.
runnable_now() {
  python3 - <<'PY'
import time
def running():
  for line in open("/proc/stat"):
    if line.startswith("procs_running"): return int(line.split()[1])
samples = []
for _ in range(20):
  samples.append(running()); time.sleep(0.05)
print(round(sum(samples) / len(samples)))
PY
}
load_1min() { cut -d' ' -f1 /proc/loadavg; }

# Loaded to twice the cores, counting what already runs: stressors fill the rest.
twice_run() {
  local name=$1 topup
  topup=$((2 * $(nproc) - $(runnable_now)))
  [ "$topup" -gt 0 ] || topup=0
  if [ "$topup" -gt 0 ]; then
    stress-ng --cpu "$topup" --timeout $((bursts_seconds + tone_seconds + 60))s >/dev/null 2>&1 &
    stress=$!
    track_pid $stress
    sleep 2
  fi
  runnable_now >"$WORK/$name.runnable"
  one_run "$name"
  echo "$(load_1min)" >"$WORK/$name.load"
  if [ "$topup" -gt 0 ]; then kill "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true; fi
  echo "$topup" >"$WORK/$name.topup"
}
stressor=$((2 * $(nproc)))
# Quiet and loaded runs alternate, twice each, so that a change of the machine's own load between
# them shows as a difference between the rounds, not as the load's effect.
for round in 1 2; do
  one_run "steady$round"
  echo "$(load_1min)" >"$WORK/steady$round.load"
  stress-ng --cpu "$stressor" --timeout $((bursts_seconds + tone_seconds + 60))s >/dev/null 2>&1 &
  stress=$!
  track_pid $stress
  sleep 2
  one_run "loaded$round"
  echo "$(load_1min)" >"$WORK/loaded$round.load"
  kill "$stress" 2>/dev/null || true
  wait "$stress" 2>/dev/null || true
  sleep 2
  twice_run "twice$round"
  sleep 2
done
grep -h "held back" "$WORK/vmicd.log" | tail -3 >"$WORK/held.txt" || true

python3 - "$WORK" "$stressor" <<'PY'
import json, os, statistics, sys
work, stressor = sys.argv[1], sys.argv[2]
print(f"{'voice to meeting (ms), the same recorder':58} {'median':>7} {'p90':>7} {'max':>7}  target")
cores = os.cpu_count()
# Each burst heard on the virtual microphone, followed backwards: the driver's take before it, the
# ring write before that, the page's write before that, the chunk at the page before that, and the
# raw microphone's burst before that. A step is the latest event of its watch point no later than
# the next one (with 20 ms of slack for the clocks of the watchers and the recorder), within 450 ms (bursts are 500 ms
# apart), so that every stage of one chain is the same burst.
def chain(heard, points, raw):
  later = heard
  found = []
  for times in points:
    earlier = [t for t in times if later - 450 < t <= later + 20]
    if not earlier: return None
    later = max(earlier)
    found.append(later)
  # The recorder may hear the raw microphone a little after the page has its chunk.
  origin = [h for h in raw if later - 450 < h <= later + 100]
  if not origin: return None
  h = max(origin)
  return [t - h for t in reversed(found)] + [heard - h]
quiet = {}
for run in (f"{kind}{round_}" for round_ in "12" for kind in ("steady", "loaded", "twice")):
  kind, round_ = run[:-1], run[-1]
  if kind == "twice":
    runnable = open(f"{work}/{run}.runnable").read().strip()
    topup = open(f"{work}/{run}.topup").read().strip()
  title = {"steady": "quiet machine", "loaded": f"stress-ng --cpu {stressor}",
           "twice": f"load 2x the cores ({runnable} runnable, +{topup} stressors)" if kind == "twice" else ""}[kind]
  title = f"round {round_}, {title}"
  r = json.load(open(f"{work}/{run}.json"))
  print(f"  {title}: 1-minute load {open(f'{work}/{run}.load').read().strip()} on {cores} cores")
  d = r["delay_ms"]
  med = d["median"]
  fmt = lambda v: f"{v:7.0f}" if v is not None else "    n/a"
  # Quiet: within 130 ms of the raw microphone heard by the same recorder; loaded: within 40 ms
  # of the quiet run of the same round.
  if kind == "steady":
    quiet[round_] = med
    verdict = "n/a" if med is None else ("met" if med <= 130 else "MISSED")
    goal = f"≤ 130 {verdict}"
  else:
    base = quiet.get(round_)
    verdict = "n/a" if med is None or base is None else ("met" if med - base <= 40 else "MISSED")
    goal = f"≤ quiet {fmt(base).strip()} + 40 {verdict}"
  print(f"  {'virtual microphone after the raw one, ' + title:56} {fmt(med)} {fmt(d['p90'])} {fmt(d['max'])}  {goal}"
        f"  ({r['matched']} of {r['bursts']} bursts)")
  gv, gr = r["gaps_vmic"], r["gaps_raw"]
  # The target: no hole where the raw microphone, heard by the same recorder, has none.
  holes = "met" if not gv else ("MISSED" if not gr else "raw has holes too")
  print(f"  {'silent gaps > 20 ms in the tone, ' + title:56} {len(gv):7d} {'':7} {max(gv, default=0):7d}  0 {holes}"
        f"  (raw microphone: {len(gr)}; tone {r['tone_ms'] / 1000:.1f} s)")
  page = json.loads(open(f"{work}/{run}.page.json").read()).get("value") or {}
  ring = json.load(open(f"{work}/{run}.ring.json"))
  names = ("chunk at the page", "write leaves the page", "written to the ring", "taken by the driver",
           "heard on the virtual microphone")
  points = (ring["taken"], ring["written"], page.get("write", []), page.get("chunk", []))
  chains = [c for c in (chain(h, points, r["raw_heard"]) for h in r["vmic_heard"]) if c]
  cells = [f"{what} {statistics.median(c[i] for c in chains):+.0f}" for i, what in enumerate(names)] if chains else ["n/a"]
  print(f"    stages of each heard burst after its raw one (ms, medians of {len(chains)} of {len(r['vmic_heard'])} followed back), {title}: "
        + ", ".join(cells))
  print(f"    writer's lead in the ring, {title}: median {ring['lead_median']:.1f} ms, p90 {ring['lead_p90']:.1f} ms;"
        f" the ring ran dry {ring['dry']} times; chunks over 40 ms apart {page.get('chunkLate', 'n/a')},"
        f" writes over 70 ms apart {page.get('writeLate', 'n/a')}")
held = open(f"{work}/held.txt").read().strip()
if held: print(f"    the stand-in driver's ticks: {held.splitlines()[-1]}")
PY
