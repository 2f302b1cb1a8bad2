#!/usr/bin/env bash
# The whole program's CPU (the host and every web-engine process, in cores) and its memory
# (PSS), idle on the overlay and while recording, beside a bare Chromium app window on the same
# private Xvfb (--disable-gpu). Idle is measured on a profile's first start (the microphone
# reminder showing) and on a later start of the same profile, each beside the bare Chromium
# showing the same overlay page ("/r" of the e2e export, with the web tests' fake host and the
# REST stand-in) on a fresh profile and after a reload. The recording is in meeting mode: the
# program in Meeting Interpretation Mode with the virtual microphone's driver (vemora-vmicd,
# measured on neither side) running, its mixer up; the bare Chromium makes the same recording:
# the microphone by getUserMedia and both WebRTC sessions to the same media-server stand-in,
# through the web project's own pipelines and the same mixer (its test-only page
# /e2e/media-session, the fake host taking the mixer's writes). Each
# window lasts $1 seconds (default 20); a tone plays into the private PulseAudio and the stand-in
# reports voice activity while recording. Also prints the busiest threads and how often each page
# ran animation frames, recalculated style and laid out. The build is $BUILD (default ./build).
# Runs in a network namespace of its own (the stand-ins' ports are fixed): call it through
# `unshare -n`, as scripts/bench does.
# lib.sh sets BUILD from VEMORA_BUILD: a BUILD given by the caller goes through it.
export VEMORA_BUILD=${VEMORA_BUILD:-${BUILD:-}}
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
export VEMORA_VMIC_RING="/vemora_vmic_cpu_$$"
# The page's console in the program's log: the mixer says when it is up.
export QT_LOGGING_RULES="js.info=true"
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

# The program: idle on "/r" (the overlay, not recording) on the profile's first start, then on a
# later start of the same profile, then recording. Started as scripts/start does (the tests'
# --disable-gpu left out): the web engine picks its own GPU path.
export QTWEBENGINE_DISABLE_SANDBOX=1
start_measured_program() {
  CDP_PORT=$(free_port)
  export CDP_PORT
  QTWEBENGINE_CHROMIUM_FLAGS="$EXTRA_CHROMIUM_FLAGS" QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$CDP_PORT" "$BUILD/vemora" >>"$WORK/vemora.log" 2>&1 &
  PROGRAM_PID=$!
  track_pid $PROGRAM_PID
  wait_for_page || fail "the program's page did not load"
}
stop_measured_program() { kill "$PROGRAM_PID"; wait "$PROGRAM_PID" 2>/dev/null || true; }
reminder_shown() { page_eval "!!document.querySelector('[data-input-reminder]')"; }
start_measured_program
sign_in_program rec-access rec-refresh /r
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r: $(tail -5 "$WORK/vemora.log")"
sleep 3
program_first_reminder=$(reminder_shown)
program_idle_first=$(join_json "$(measure "$PROGRAM_PID" "$CDP_PORT" vemora-app://)")
stop_measured_program
start_measured_program
if [ "$(page_eval 'location.pathname')" != '{"value":"/r"}' ]; then
  page_eval "window.__vemoraLeaving = true, location.replace('/r'), true" >/dev/null
  wait_for_page || fail "the route /r did not load on the later start"
fi
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r on the later start: $(tail -5 "$WORK/vemora.log")"
sleep 3
program_later_reminder=$(reminder_shown)
program_idle_later=$(join_json "$(measure "$PROGRAM_PID" "$CDP_PORT" vemora-app://)")
# Meeting mode: the driver runs, the permission gate's report turns Meeting Interpretation Mode on.
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'grep -q "ready: " "$WORK/vmicd.log"' 20 || fail "the virtual microphone's driver: $(cat "$WORK/vmicd.log")"
page_eval 'window.dispatchEvent(new CustomEvent("lc-vmic-installed-changed", { detail: { installed: true } })), true' >/dev/null
[ "$(page_eval '(async () => {
    const mode = () => document.querySelector("[data-control-bar] [data-mode-switch]")?.textContent ?? null;
    for (let i = 0; i < 100 && mode() !== "Interpret"; i++) await new Promise((r) => setTimeout(r, 100));
    return mode();
  })()')" = '{"value":"Interpret"}' ] || fail "Meeting Interpretation Mode did not come on"
play_tone vemora_test_sink 0.3
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the program did not record: $(tail -5 "$WORK/vemora.log")"
wait_until 'grep -q "\[VirtualMic\] mixer ready" "$WORK/vemora.log"' 30 || fail "no mixer while recording: $(grep VirtualMic "$WORK/vemora.log" | tail -3)"
voice_activity $((seconds + 5))
sleep 3
program_recording=$(join_json "$(measure "$PROGRAM_PID" "$CDP_PORT" vemora-app://)")
program_writes=$(grep -o 'writes/2s=[0-9]*' "$WORK/vemora.log" | tail -1 | cut -d= -f2)
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
button_becomes Start >/dev/null || true
stop_measured_program
kill "${_cleanup_pids[-1]}" 2>/dev/null || true  # the tone

# The bare Chromium window: the overlay page on a fresh profile and after a reload, then both
# sessions. The export is served as the program serves it: "/r" is r.html.
http_port=$(free_port)
python3 -c 'import functools, http.server, os, sys
class Handler(http.server.SimpleHTTPRequestHandler):
  def translate_path(self, path):
    local = super().translate_path(path)
    return local + ".html" if not os.path.exists(local) and os.path.exists(local + ".html") else local
  def log_message(self, *args): pass
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), functools.partial(Handler, directory=sys.argv[2])).serve_forever()' \
  "$http_port" "$e2e_export" >"$WORK/http.log" 2>&1 &
track_pid $!
origin="http://127.0.0.1:$http_port"
wait_until "curl -sf $origin/r" 10 || fail "the e2e export is not served"
fake_host_js="$WORK/fake-host.mjs"
"$WEB/node_modules/.bin/esbuild" "$WEB/e2e/fake-host.ts" --format=esm --log-level=error --outfile="$fake_host_js"
rest_base=$(cd "$WEB" && node_modules/.bin/esbuild lib/config/app-config.ts --bundle --format=cjs --platform=node --log-level=error |
  node -e 'let s=""; process.stdin.on("data", (d) => s += d).on("end", () => { const m = {}; new Function("module", "exports", "require", s)(m, m.exports = {}, require); console.log(m.exports.appConfig.api.orvelBaseUrl); })')
rest_url=$(sed -n 's/^NEXT_PUBLIC_ORVEL_API_BASE_URL=//p' "$WEB/e2e/standins/program.env")
port=$(free_port)
# A session of its own, so that its helper processes end with it.
setsid chromium --app=about:blank --user-data-dir="$WORK/chromium" --remote-debugging-port="$port" --no-first-run \
  --no-default-browser-check --no-sandbox --disable-gpu --use-fake-ui-for-media-stream \
  --autoplay-policy=no-user-gesture-required $EXTRA_CHROMIUM_FLAGS >"$WORK/chromium.log" 2>&1 &
browser=$!
track_pid $browser
node --experimental-websocket --no-warnings "$bench/bare_overlay.mjs" "$port" "$origin/r" "$fake_host_js" "$rest_base" "$rest_url" \
  >"$WORK/bare-overlay.log" 2>&1 &
overlay_holder=$!
track_pid $overlay_holder
bare_eval() { timeout 40 node --experimental-websocket --no-warnings "$bench/page_eval.mjs" "$port" "$origin/" "$1"; }
bare_button_is() { bare_eval "(() => { const b = document.querySelector('[data-record-button]'); return b && !b.disabled ? b.textContent : null; })()"; }
wait_until "[ \"\$(bare_button_is)\" = '\"Start\"' ]" 30 || fail "the bare overlay did not show Start: $(bare_eval 'location.href + \" \" + document.body.innerText.slice(0, 200)') $(tail -5 "$WORK/bare-overlay.log")"
sleep 3
bare_first_reminder=$(bare_eval "!!document.querySelector('[data-input-reminder]')")
bare_idle_first=$(join_json "$(measure "$browser" "$port" "$origin/")")
bare_eval 'location.reload(), true' >/dev/null
sleep 1
wait_until "[ \"\$(bare_button_is)\" = '\"Start\"' ]" 30 || fail "the bare overlay did not show Start after a reload"
sleep 3
bare_later_reminder=$(bare_eval "!!document.querySelector('[data-input-reminder]')")
bare_idle_later=$(join_json "$(measure "$browser" "$port" "$origin/")")
# The recording page keeps the fake host: the mixer's writes go to it.
page="$origin/e2e/media-session.html"
bare_eval "location.href = '$page', true" >/dev/null
wait_until "[ \"\$(bare_eval 'document.body.dataset.mediaReady')\" = '\"1\"' ]" 30 || fail "the bare page did not load: $(tail -5 "$WORK/chromium.log")"
sleep 3
play_tone vemora_test_sink 0.3
run="{base: '$MEDIA', docNum: null, meeting: true}"
got=$(bare_eval "Promise.all([window.__e2eMedia.startMic($run), window.__e2eMedia.startDesktop($run)])")
[ "$got" = '[{"ok":true},{"ok":true}]' ] || fail "the bare recording did not start: $got"
voice_activity $((seconds + 5))
sleep 3
writes_before=$(bare_eval 'window.__benchMixerWrites')
bare_recording=$(join_json "$(measure "$browser" "$port" "$origin/")")
bare_writes=$(( $(bare_eval 'window.__benchMixerWrites') - writes_before ))
kill -- -"$browser" 2>/dev/null || true; wait "$browser" 2>/dev/null || true

load=$(cut -d' ' -f1 /proc/loadavg)
python3 - "$seconds" "$load" "$program_idle_first" "$program_idle_later" "$program_recording" "$bare_idle_first" "$bare_idle_later" "$bare_recording" \
  "$program_first_reminder $program_later_reminder $bare_first_reminder $bare_later_reminder" "$bare_writes" "${program_writes:-0}" <<'PY'
import json, sys
seconds, load = sys.argv[1:3]
p_first, p_later, p_rec, b_first, b_later, b_rec = (json.loads(a) for a in sys.argv[3:9])
shown = ['reminder shown' if json.loads(r) in (True, {'value': True}) else 'no reminder' for r in sys.argv[9].split()]
def row(title, figure, base, what, target):
  ratio = figure / base if base > 0 else float('nan')
  if ratio != ratio and target is None:
    print(f"{title:48} {figure:9.3f} {what:32} {base:9.3f}")
    return
  goal = '' if target is None else f"≤ {target:g}x " + ('met' if ratio <= target else 'MISSED')
  print(f"{title:48} {figure:9.3f} {what:32} {base:9.3f} {ratio:7.1f}x {goal:>8}")
print(f"whole program and bare Chromium, {seconds} s windows, 1-minute load {load}")
row("whole program, recording (cores)", p_rec['cores'], b_rec['cores'], 'bare Chromium, same recording', 1.5)
row("  frames/s while recording", p_rec.get('framesPerS', float('nan')), b_rec.get('framesPerS', float('nan')), 'bare Chromium frames/s', None)
row("whole program, idle, first start (cores)", p_first['cores'], b_first['cores'], 'bare Chromium, same page, fresh', 8)
row("  frames/s idle, first start", p_first.get('framesPerS', float('nan')), b_first.get('framesPerS', float('nan')), 'bare Chromium frames/s', None)
row("whole program, idle, later start (cores)", p_later['cores'], b_later['cores'], 'bare Chromium, same page, reload', 5)
row("  frames/s idle, later start", p_later.get('framesPerS', float('nan')), b_later.get('framesPerS', float('nan')), 'bare Chromium frames/s', None)
row("  PSS while recording (MB)", p_rec['pss_mb'], b_rec['pss_mb'], 'bare Chromium (MB)', None)
print(f"  mixer writes/s: program {int(sys.argv[11]) / 2:.1f} (its last 2 s report), bare page {int(sys.argv[10]) / float(seconds):.1f}")
print(f"  input reminder: program first start {shown[0]}, later start {shown[1]}; bare fresh {shown[2]}, reload {shown[3]}")
for name, m in (('program recording', p_rec), ('program idle, first start', p_first), ('program idle, later start', p_later),
                ('Chromium recording', b_rec), ('Chromium idle, fresh', b_first), ('Chromium idle, reload', b_later)):
  busiest = ', '.join(f"{label} {cores:.3f}" for label, cores in m['threads'])
  style = f"{m.get('framesPerS', float('nan')):.0f} frames/s, {m.get('recalcStylePerS', float('nan')):.0f} style recalcs/s, {m.get('layoutPerS', float('nan')):.0f} layouts/s"
  print(f"  {name}: {m['processes']} processes; {style}; busiest: {busiest}")
PY
