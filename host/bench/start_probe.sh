#!/usr/bin/env bash
# Start to visible: from starting the program until its window's page first paints content,
# against a bare Chromium app window showing the same export (the build's snapshot of what it
# embeds, served over loopback HTTP), each
# started $1 times (default 3) in turn on a private Xvfb. Prints one table row.
source "$(dirname "$0")/../tests/blackbox/lib.sh"
runs=${1:-3}
web_out="$BUILD/assets/packed"
[ -f "$web_out/index.html" ] || fail "no packed web export at $web_out"
start_xvfb
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
first_paint() { node --experimental-websocket --no-warnings "$(dirname "$0")/first_paint.mjs" "$@"; }

http_port=$(free_port)
python3 -m http.server "$http_port" --bind 127.0.0.1 --directory "$web_out" >"$WORK/http.log" 2>&1 &
track_pid $!
wait_until "curl -sf http://127.0.0.1:$http_port/index.html" 10 || fail "the export is not served"

program=() chromium=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$WORK/home" "$WORK/runtime" "$WORK/chromium"
  t0=$(now_ms)
  start_program
  painted=$(first_paint "$CDP_PORT" vemora-app:// 60) || fail "the program's page never painted: $(tail -5 "$WORK/vemora.log")"
  program+=($((painted - t0)))
  kill "$PROGRAM_PID"; wait "$PROGRAM_PID" 2>/dev/null || true

  port=$(free_port)
  t0=$(now_ms)
  # A session of its own, so that its helper processes end with it.
  setsid chromium --app="http://127.0.0.1:$http_port/" --user-data-dir="$WORK/chromium" --remote-debugging-port="$port" \
    --no-first-run --no-default-browser-check --no-sandbox --disable-gpu >"$WORK/chromium.log" 2>&1 &
  browser=$!
  track_pid $browser
  painted=$(first_paint "$port" "http://127.0.0.1:$http_port/" 60) || fail "Chromium never painted"
  chromium+=($((painted - t0)))
  kill -- -"$browser"; wait "$browser" 2>/dev/null || true
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
p=$(median "${program[@]}") c=$(median "${chromium[@]}")
# The program's window stays hidden until 1.5 s after its set-up step, whatever the page does
# (the page may not show it); the second row leaves that wait out to compare the work itself.
hidden_ms=1500
awk -v p="$p" -v c="$c" -v h="$hidden_ms" -v runs="$runs" -v all="${program[*]} / ${chromium[*]}" 'BEGIN {
  r = p / c
  printf "%-48s %9d %-32s %9d %7.2fx %s\n", "start to first paint, median of " runs, p, "bare Chromium app window (ms)", c, r,
    "<= 1.2x " (r <= 1.2 ? "met" : "MISSED")
  r = (p - h) / c
  printf "%-48s %9d %-32s %9d %7.2fx %s\n", "  the same less the " h " ms hidden wait", p - h, "bare Chromium app window (ms)", c, r,
    "<= 1.2x " (r <= 1.2 ? "met" : "MISSED")
  printf "  each run (program / Chromium, ms): %s\n", all
}'
