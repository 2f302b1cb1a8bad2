#!/usr/bin/env bash
# The whole program's CPU (the host and every web-engine process, in cores) and its memory
# (PSS), idle on the overlay and while recording, beside a bare Chromium app window on the same
# private Xvfb (--disable-gpu) doing the same recording: the microphone by getUserMedia and both
# WebRTC sessions to the same media-server stand-in, through the web project's own pipelines (its
# test-only page /e2e/media-session). Each window lasts $1 seconds (default 20); a tone plays
# into the private PulseAudio and the stand-in reports voice activity while recording. Also prints the busiest threads and how often each
# page recalculated style and laid out. Runs in a network namespace of its own (the stand-ins'
# ports are fixed): call it through `unshare -n`, as scripts/bench does.
source "$(dirname "$0")/../tests/blackbox/lib.sh"
source "$(dirname "$0")/../tests/blackbox/audio_helpers.sh"
seconds=${1:-20}
bench=$(cd "$(dirname "$0")" && pwd)
WEB=$(cd "$TESTS/../../web" && pwd)
export VEMORA_STANDINS_BUILD=${VEMORA_STANDINS_BUILD:-$BUILD/against-standins}

# The bare browser's page: the web project's export with its test-only routes, built when older
# than the sources.
e2e_export="$WEB/e2e/.export"
fixture="$e2e_export/e2e/media-session.html"
if [ ! -f "$fixture" ] || [ -n "$(find "$WEB/app" "$WEB/components" "$WEB/lib" -newer "$fixture" -print -quit)" ]; then
  (cd "$WEB" && VEMORA_E2E_ROUTES=1 NEXT_TELEMETRY_DISABLED=1 node_modules/.bin/next build >"$WORK/e2e-build.log" 2>&1) ||
    fail "the e2e export did not build: $(tail -20 "$WORK/e2e-build.log")"
fi

start_signed_in_services
MEDIA=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$WEB/e2e/standins/program.env")
start_pulse
start_xvfb
# As in the recording tests: the stand-in's loopback address is an ICE candidate only when asked.
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
usage() { python3 "$bench/process_tree_usage.py" "$1" "$seconds"; }
metrics() { node --experimental-websocket --no-warnings "$bench/page_metrics.mjs" "$1" "$2" "$seconds"; }
# Measures the tree of pid $1 and the page of DevTools port $2 at address prefix $3 together.
measure() {
  metrics "$2" "$3" >"$WORK/metrics.json" &
  local m=$!
  usage "$1"
  wait "$m" || echo '{}' >"$WORK/metrics.json"
}
# While recording, the interpretation backend reports each session's voice activity about ten
# times a second; the stand-in sends such reports on every open event channel for $1 seconds.
voice_activity() {
  node -e 'const [media, seconds] = process.argv.slice(1); const end = Date.now() + seconds * 1000; let i = 0;
    const tick = async () => { if (Date.now() > end) return; const vad = (Math.sin(i++ / 3) + 1) / 2;
      await fetch(`${media}/__control/send`, { method: "POST", headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ channel: "oai-events", texts: [JSON.stringify({ type: "response.input_audio_stats", vad })] }) }).catch(() => {});
      setTimeout(tick, 100); }; tick();' "$MEDIA" "$1" &
  track_pid $!
}
join_json() { python3 -c 'import json,sys; a=json.loads(sys.argv[1]); a.update(json.load(open(sys.argv[2]))); print(json.dumps(a))' "$1" "$WORK/metrics.json"; }

# The program: idle on "/r" (the overlay, not recording), then recording. Started as
# scripts/start does (the tests' --disable-gpu left out): the web engine picks its own GPU path.
export QTWEBENGINE_DISABLE_SANDBOX=1
CDP_PORT=$(free_port)
export CDP_PORT
QTWEBENGINE_CHROMIUM_FLAGS="$EXTRA_CHROMIUM_FLAGS" QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$CDP_PORT" "$BUILD/vemora" >"$WORK/vemora.log" 2>&1 &
PROGRAM_PID=$!
track_pid $PROGRAM_PID
wait_for_page || fail "the program's page did not load"
sign_in_program rec-access rec-refresh /r
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r: $(tail -5 "$WORK/vemora.log")"
sleep 3
program_idle=$(join_json "$(measure "$PROGRAM_PID" "$CDP_PORT" vemora-app://)")
play_tone vemora_test_sink 0.3
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the program did not record: $(tail -5 "$WORK/vemora.log")"
voice_activity $((seconds + 5))
sleep 3
program_recording=$(join_json "$(measure "$PROGRAM_PID" "$CDP_PORT" vemora-app://)")
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
button_becomes Start >/dev/null || true
kill "$PROGRAM_PID"; wait "$PROGRAM_PID" 2>/dev/null || true
kill "${_cleanup_pids[-1]}" 2>/dev/null || true  # the tone

# The bare Chromium window: idle on the loaded page, then both sessions.
http_port=$(free_port)
python3 -m http.server "$http_port" --bind 127.0.0.1 --directory "$e2e_export" >"$WORK/http.log" 2>&1 &
track_pid $!
wait_until "curl -sf http://127.0.0.1:$http_port/e2e/media-session.html" 10 || fail "the e2e export is not served"
port=$(free_port)
page="http://127.0.0.1:$http_port/e2e/media-session.html"
# A session of its own, so that its helper processes end with it.
setsid chromium --app="$page" --user-data-dir="$WORK/chromium" --remote-debugging-port="$port" --no-first-run \
  --no-default-browser-check --no-sandbox --disable-gpu --use-fake-ui-for-media-stream \
  --autoplay-policy=no-user-gesture-required $EXTRA_CHROMIUM_FLAGS >"$WORK/chromium.log" 2>&1 &
browser=$!
track_pid $browser
bare_eval() { timeout 40 node --experimental-websocket --no-warnings "$bench/page_eval.mjs" "$port" "$page" "$1"; }
wait_until "[ \"\$(bare_eval 'document.body.dataset.mediaReady')\" = '\"1\"' ]" 30 || fail "the bare page did not load: $(tail -5 "$WORK/chromium.log")"
sleep 3
bare_idle=$(join_json "$(measure "$browser" "$port" "$page")")
play_tone vemora_test_sink 0.3
run="{base: '$MEDIA', docNum: null}"
got=$(bare_eval "Promise.all([window.__e2eMedia.startMic($run), window.__e2eMedia.startDesktop($run)])")
[ "$got" = '[{"ok":true},{"ok":true}]' ] || fail "the bare recording did not start: $got"
voice_activity $((seconds + 5))
sleep 3
bare_recording=$(join_json "$(measure "$browser" "$port" "$page")")
kill -- -"$browser" 2>/dev/null || true; wait "$browser" 2>/dev/null || true

python3 - "$seconds" "$program_idle" "$program_recording" "$bare_idle" "$bare_recording" <<'PY'
import json, sys
seconds = sys.argv[1]
p_idle, p_rec, b_idle, b_rec = (json.loads(a) for a in sys.argv[2:6])
def row(title, figure, base, what, target):
  ratio = figure / base if base > 0 else float('inf')
  goal = '' if target is None else f"≤ {target:g}x " + ('met' if ratio <= target else 'MISSED')
  print(f"{title:48} {figure:9.3f} {what:32} {base:9.3f} {ratio:7.1f}x {goal:>8}")
row(f"whole program, recording, {seconds} s (cores)", p_rec['cores'], b_rec['cores'], 'bare Chromium, same recording', 2)
row(f"whole program, idle on the overlay (cores)", p_idle['cores'], b_idle['cores'], 'bare Chromium, idle page', 3)
row("  PSS while recording (MB)", p_rec['pss_mb'], b_rec['pss_mb'], 'bare Chromium (MB)', None)
for name, m in (('program recording', p_rec), ('program idle', p_idle), ('Chromium recording', b_rec), ('Chromium idle', b_idle)):
  busiest = ', '.join(f"{label} {cores:.3f}" for label, cores in m['threads'])
  style = f"{m.get('recalcStylePerS', float('nan')):.0f} style recalcs/s, {m.get('layoutPerS', float('nan')):.0f} layouts/s"
  print(f"  {name}: {m['processes']} processes; {style}; busiest: {busiest}")
PY
