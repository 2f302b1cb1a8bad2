#!/usr/bin/env bash
# The voice and capture paths' latency on a private PulseAudio, beside the server's own loopback
# (module-loopback from the test sink's monitor into a second null sink, at the 20 ms that the
# recorders ask for too). Prints the table rows; $1 is the seconds of each run (default 12).
source "$(dirname "$0")/../tests/blackbox/lib.sh"
seconds=${1:-12}

start_pulse
pactl load-module module-null-sink sink_name=probe_out sink_properties=device.description=ProbeOut >/dev/null
pactl load-module module-loopback source=vemora_test_sink.monitor sink=probe_out latency_msec=20 >/dev/null
export VEMORA_VMIC_RING="/vemora_vmic_latency_$$"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until '[ -n "$(pactl list short sources | grep vemora_vmic)" ]' 10 || fail "the stand-in did not come up"

python3 "$(dirname "$0")/latency_probe.py" --build "$BUILD" --ring "$VEMORA_VMIC_RING" --seconds "$seconds" \
  >"$WORK/latency.json" || fail "the latency probe failed"
python3 - "$WORK/latency.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))
def ms(d, key="median"): return f"{d[key]:6.1f}" if d else "   n/a"
print(f"{'latency (ms), from the hand-over to the listener':64} {'median':>7} {'p90':>7} {'max':>7} {'loopback':>9}  target")
# The lead restarts (each one a gap the meeting hears) have a target of 0 where the writes keep to
# the page's timing; a busy page's later writes may restart it.
for run, title, restart_goal in (("steady", "writes every 40 ms", True),
                                 ("page", "writes at the page's timing", True),
                                 ("loaded", "writes up to 60 ms late", False)):
  r = runs[run]
  base = r["loopback"]
  for path, what, goal in (("voice", "voice: virtual_mic_write to a recorder", True),
                           ("capture", "capture: played to its audio-chunk", False),
                           ("loopback", "server's own loopback", False)):
    d = r[path]
    verdict = ""
    if goal:
      met = d and base and d["median"] <= base["median"]
      verdict = "≤ loopback " + ("met" if met else "MISSED")
    print(f"  {what + ', ' + title:62} {ms(d):>7} {ms(d, 'p90'):>7} {ms(d, 'max'):>7} {ms(base):>9}  {verdict}")
  lead = r["lead"]
  goal = ("  target 0 " + ("met" if r["restarts"] == 0 else "MISSED")) if restart_goal else ""
  print(f"  {'writer lead in the ring before a write, ' + title:62} {ms(lead):>7} {ms(lead, 'p90'):>7} {ms(lead, 'max'):>7}"
        f"  restarts of the lead: {r['restarts']} of {int(r['impulses']) * 10} writes{goal}")
PY
