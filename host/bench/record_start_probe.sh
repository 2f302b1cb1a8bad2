#!/usr/bin/env bash
# Record to recording: the program built against the stand-ins (VEMORA_STANDINS_BUILD), signed
# in, on a private Xvfb and PulseAudio, presses Record on "/" $1 times (default 5), each time on
# a freshly loaded page, and times the press until the recording is connected (credit check,
# document, "/r", microphone and ICE servers, both media-server sessions). Then $2 times more
# (default $1; 0 leaves it out) with the cores it runs on loaded twice over (stress-ng --cpu).
# Beside each figure: the time in which at least one of the stand-ins' requests was in flight,
# as the page saw them. Prints the table rows and each run's steps (requests and host commands).
# The stand-ins' ports are fixed: run it in a network namespace of its own (scripts/bench does).
source "$(dirname "$0")/../tests/blackbox/lib.sh"
runs=${1:-5}
loaded_runs=${2:-$runs}
probe="$(cd "$(dirname "$0")" && pwd)/record_start.js"

start_signed_in_services
start_pulse
start_xvfb
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns" start_program
wait_for_page || fail "the page did not load"
sign_in_program probe-access probe-refresh /

# record_runs FILE N: N presses, each run's answer a line of FILE.
record_runs() {
  local i got
  for ((i = 0; i < $2; i++)); do
    # A user takes a moment before the first click: the page's mount-time requests settle.
    sleep 1
    got=$(page_eval "@$probe" 45)
    echo "$got" >>"$1"
    case "$got" in '{"value":{"total":'*) ;; *) fail "run $((i + 1)): $got; $(tail -5 "$WORK/vemora.log")" ;; esac
    page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
    [ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "run $((i + 1)) did not stop"
    page_eval "window.__vemoraLeaving = true, location.replace('/'), true" >/dev/null
    sleep 0.5
    wait_for_page || fail "the page did not load again"
  done
}
record_runs "$WORK/quiet.jsonl" "$runs"
: >"$WORK/loaded.jsonl"
if [ "$loaded_runs" -gt 0 ]; then
  stress-ng --cpu $((2 * $(nproc))) --timeout 600s >/dev/null 2>&1 &
  stress=$!
  track_pid $stress
  record_runs "$WORK/loaded.jsonl" "$loaded_runs"
  kill "$stress"; wait "$stress" 2>/dev/null || true
fi

python3 - "$WORK/quiet.jsonl" "$WORK/loaded.jsonl" "$(nproc)" <<'PY'
import json, statistics, sys
def waiting(requests):
  # The union of the requests' intervals: the time the page waited on a service.
  total, until = 0.0, None
  for r in sorted(requests, key=lambda r: r["start"]):
    start, end = r["start"], r["end"]
    if until is None or start > until:
      total += end - start
      until = end
    elif end > until:
      total += end - until
      until = end
  return total
goal = 500
for path, what in ((sys.argv[1], ""), (sys.argv[2], f", {sys.argv[3]} cores loaded 2x")):
  runs = [json.loads(line)["value"] for line in open(path)]
  if not runs: continue
  totals = [r["total"] for r in runs]
  median, worst = statistics.median(totals), max(totals)
  base = statistics.median(waiting(r["requests"]) for r in runs)
  title = f"Record to recording{what}, median of {len(runs)}"
  print(f"{title:48} {median:9.0f} {'stand-ins requests in flight (ms)':32} {base:9.0f} "
        f"{median / base if base else 0:7.2f}x <= {goal} ms " + ("met" if median <= goal else "MISSED"))
  print(f"{'  the slowest run':48} {worst:9.0f}")
  # The click-through poll's cursor reads, every 16 ms, are left out of the steps.
  for n, r in enumerate(runs, 1):
    steps = " ".join(f"{q['path'].rsplit('/api/', 1)[-1]}@{q['start']:.0f}-{q['end']:.0f}"
                     for q in sorted(r["requests"] + r.get("calls", []), key=lambda q: q["start"])
                     if q["path"] != "host:get_cursor_position")
    moved = "-" if r["moved"] is None else f"{r['moved']:.0f}"
    print(f"  run {n}: {r['total']:.0f} ms, at /r {moved} ms; {steps}")
PY
