# Shared helpers of the black-box tests. Each test starts the services it needs, privately,
# and stops them on exit: Xvfb on a free display, PulseAudio in a private runtime directory.
set -euo pipefail

BUILD=${VEMORA_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/build}
TESTS=${VEMORA_TESTS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
WORK=$(mktemp -d /tmp/vemora-test.XXXXXX)
_cleanup_pids=()
_cleanup() {
  local pid killer
  for pid in "${_cleanup_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A daemon that does not end on request must not hold the test: SIGKILL after 10 s.
  (sleep 10; kill -9 "${_cleanup_pids[@]}") >/dev/null 2>&1 &
  killer=$!
  for pid in "${_cleanup_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  kill "$killer" 2>/dev/null || true
  if [ -n "${PULSE_RUNTIME_PATH:-}" ]; then
    local pulse_pid
    pulse_pid=$(cat "$PULSE_RUNTIME_PATH/pid" 2>/dev/null || true)
    pulseaudio --kill >/dev/null 2>&1 || true
    # --kill only asks: the daemon removes its own files in $WORK on the way out.
    if [ -n "$pulse_pid" ]; then wait_until "! kill -0 $pulse_pid" 10 || kill -9 "$pulse_pid" 2>/dev/null || true; fi
  fi
  # Other daemons on their way out (the web engine's helpers) may still write their last files.
  local i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    rm -rf "$WORK" 2>/dev/null && return 0
    sleep 0.3
  done
  rm -rf "$WORK" || true
}
trap _cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# X clients wait for an answer without limit: a busy or stuck X server fails the call instead.
xdotool() { timeout 15 xdotool "$@"; }
xprop() { timeout 15 xprop "$@"; }
xwininfo() { timeout 15 xwininfo "$@"; }
xdpyinfo() { timeout 15 xdpyinfo "$@"; }
# So do sound-server clients: one that connects to a server on its way in or out waits for it.
pactl() { timeout 15 pactl "$@"; }
# vemora-cmd's reply lines without the leading number of the call they answer.
without_ids() { sed -E 's/^\{"id":[0-9]+,/{/'; }
pass() { echo "ok: $*"; }
# The pids of the running program $1 whose environment holds the line $2 (e.g. one test's ring).
pids_with_env() {
  local pid
  for pid in $(pgrep -x "$1"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "$2" && echo "$pid"
  done
  return 0
}
track_pid() { _cleanup_pids+=("$1"); }

# Waits for the command in $1 to succeed. $2 (default 10) is the seconds the state takes at most
# on a quiet machine; the bound is five times that, as it is there to end a wait for what never
# comes, not to judge how fast a busy two-core machine is.
wait_until() {
  local cmd=$1 deadline=$((SECONDS + 5 * ${2:-10}))
  until eval "$cmd" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Puts a recording stand-in for xdg-open first on PATH: every address it is asked to open
# becomes one line of $WORK/opened. While $WORK/browser-fails exists it fails as xdg-open does
# when the browser refuses to start.
install_browser_standin() {
  mkdir -p "$WORK/bin"
  cat >"$WORK/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$*" >>"$WORK/opened"
[ ! -e "$WORK/browser-fails" ] || exit 4
STANDIN
  chmod +x "$WORK/bin/xdg-open"
  export PATH="$WORK/bin:$PATH"
}

# Starts Xvfb on a display of its own and exports DISPLAY. With SCREEN_SHOWN set, Xvfb keeps its
# screen in that folder as an XWD file, read by `screen_pixel`. Xvfb's own pick of a free number
# (-displayfd) sees only the sockets of its network namespace, and tests run in parallel, some
# in namespaces of their own: two of them got the same number and took each other's socket
# file. So each number is claimed first with a lock on a file in /tmp, which every namespace
# shares; the kernel drops the lock when the test's processes are gone.
start_xvfb() {
  local n xvfb
  for ((n = 100; n < 1000; n++)); do
    exec {_display_lock}>>"/tmp/vemora-test-display-$n.lock"
    if ! flock -n "$_display_lock"; then
      exec {_display_lock}>&-
      continue
    fi
    # Xvfb refuses a number that something outside the tests holds (its own lock file).
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp ${SCREEN_SHOWN:+-fbdir "$SCREEN_SHOWN"} >"$WORK/xvfb.log" 2>&1 &
    xvfb=$!
    if wait_until "! kill -0 $xvfb || xdpyinfo -display :$n" 15 && kill -0 "$xvfb" 2>/dev/null; then
      track_pid "$xvfb"
      export DISPLAY=":$n"
      return 0
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    exec {_display_lock}>&-
  done
  fail "Xvfb did not start on any display: $(cat "$WORK/xvfb.log")"
}

# The colour of the screen pixel ($1, $2) as shown, e.g. "#00ff00": what a compositor painted
# too, which an X screenshot of the root window (GetImage) leaves out. Needs SCREEN_SHOWN.
screen_pixel() {
  python3 - "$SCREEN_SHOWN/Xvfb_screen0" "$1" "$2" <<'PY'
import struct, sys
with open(sys.argv[1], 'rb') as f:
    header = struct.unpack('>25I', f.read(100))
    size, bits, line, colours = header[0], header[11], header[12], header[19]
    f.seek(size + colours * 12 + int(sys.argv[3]) * line + int(sys.argv[2]) * bits // 8)
    pixel = f.read(bits // 8)
print('#%02x%02x%02x' % (pixel[2], pixel[1], pixel[0]))
PY
}

# A full-screen window of one colour ($1, e.g. "#00ff00"), as the desktop under the program.
start_desktop_colour() {
  xmessage -xrm "*background: $1" -xrm "*foreground: $1" -geometry 1920x1080+0+0 -buttons '' ' ' >/dev/null 2>&1 &
  track_pid $!
  wait_until '[ -n "$(xdotool search --class xmessage 2>/dev/null)" ]' 10 || fail "the desktop colour window did not show"
}

# Starts a compositing manager (xcompmgr): windows with an alpha channel show what lies below.
start_compositor() {
  xcompmgr >"$WORK/xcompmgr.log" 2>&1 &
  local pid=$!
  track_pid $pid
  # grep reads the whole tree: with -q, xwininfo could die of a closed pipe and fail the pipeline.
  wait_until "xwininfo -root -tree | grep -F '\"xcompmgr\"'" 30 ||
    fail "xcompmgr did not start ($(kill -0 $pid 2>/dev/null && echo running || echo ended)): $(cat "$WORK/xcompmgr.log")"
}

# Starts openbox on $DISPLAY (window state changes need a window manager); arguments go to openbox.
start_window_manager() {
  openbox --sm-disable "$@" >"$WORK/openbox.log" 2>&1 &
  track_pid $!
  wait_until "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window" 10 || fail "openbox did not start"
}

# Starts the window manager $1 on $DISPLAY as its desktop runs it on X11: "openbox" (with
# xcompmgr), "mutter" (GNOME), "kwin" (KDE) or "xfwm4" (Xfce), these three with their own
# compositing, or "fluxbox" or "icewm". Each runs on the session bus of start_keyring if any.
start_named_window_manager() {
  case $1 in
    openbox) start_compositor; start_window_manager; return 0 ;;
    mutter) mutter --x11 --replace --sm-disable >"$WORK/mutter.log" 2>&1 & ;;
    kwin) kwin_x11 --replace >"$WORK/kwin.log" 2>&1 & ;;
    xfwm4) xfwm4 --replace --compositor=on --sm-client-disable >"$WORK/xfwm4.log" 2>&1 & ;;
    fluxbox) fluxbox >"$WORK/fluxbox.log" 2>&1 & ;;
    icewm) icewm >"$WORK/icewm.log" 2>&1 & ;;
    *) fail "no window manager named $1" ;;
  esac
  local pid=$!
  track_pid $pid
  wait_until "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window" 30 ||
    fail "$1 did not start ($(kill -0 $pid 2>/dev/null && echo running || echo ended)): $(tail -5 "$WORK/$1.log")"
}

# Starts a private PulseAudio with a null sink "vemora_test_sink" whose monitor is the default
# source's neighbour, and a remap source "vemora_test_mic" that records that monitor.
start_pulse() {
  export XDG_RUNTIME_DIR="$WORK/runtime"
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  mkdir -p "$PULSE_RUNTIME_PATH"; chmod 700 "$XDG_RUNTIME_DIR"
  export HOME=${TEST_HOME:-$WORK/home}; mkdir -p "$HOME"
  pulseaudio -D --exit-idle-time=-1 -n --disable-shm=false \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=vemora_test_sink sink_properties=device.description=TestSink" \
    --load="module-remap-source source_name=vemora_test_mic master=vemora_test_sink.monitor source_properties=device.description=TestMic" \
    --log-target=file:"$WORK/pulse.log" || fail "PulseAudio did not start"
  wait_until "pactl info" 10 || fail "PulseAudio does not answer"
  pactl set-default-source vemora_test_mic >/dev/null
  pactl set-default-sink vemora_test_sink >/dev/null
}

# Starts a private session bus and a keyring daemon with a fresh login keyring, unlocked with a
# test password, for the program's protected store (the page's tokens).
start_keyring() {
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/session-bus"
  dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$WORK/dbus.log" 2>&1 &
  KEYRING_BUS_PID=$!
  track_pid $KEYRING_BUS_PID
  wait_until "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames" 10 \
    || fail "the session bus did not start"
  printf '%s' "vemora-test-password" |
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$WORK/keyring.log" 2>&1 &
  KEYRING_PID=$!
  track_pid $KEYRING_PID
  wait_until secrets_up 10 || fail "the keyring daemon did not take the Secret Service name"
}
# Whether a Secret Service owns its name on the session bus.
secrets_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets | grep -q 'boolean true'
}
# Ends the keyring daemon and the session bus of start_keyring; what the keyring holds stays.
stop_keyring() {
  kill "$KEYRING_PID" "$KEYRING_BUS_PID" 2>/dev/null || true
  wait "$KEYRING_PID" "$KEYRING_BUS_PID" 2>/dev/null || true
}

# Starts a session bus of the test's own at the socket $1, which starts the services of the folder
# $2 on request ($3: more lines of its configuration), and makes it the session bus. Its pid is
# PRIVATE_BUS_PID; fails when the bus does not answer.
start_private_bus() {
  local bus=$1
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"
  cat >"$bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$2</servicedir>
  ${3:-}
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
CONF
  dbus-daemon --config-file="$bus.conf" --nofork --nopidfile >"$bus.log" 2>&1 &
  PRIVATE_BUS_PID=$!
  track_pid $PRIVATE_BUS_PID
  wait_until "dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.ListNames" 10
}

# Starts a private session bus whose Secret Service answers late: its first call starts the
# keyring daemon of start_keyring (on the same keyring), but only once the test writes a line to
# the FIFO $KEYRING_GATE and at least 15 s after the call, as a locked keyring answers only once
# its unlock prompt is answered. The bus waits that long for it (its activation limit is 120 s).
start_late_keyring() {
  local bus="$WORK/late-keyring-bus"
  KEYRING_GATE="$WORK/keyring-gate"
  rm -f "$KEYRING_GATE"; mkfifo "$KEYRING_GATE"
  mkdir -p "$WORK/late-keyring-services"
  cat >"$WORK/late-keyring-start" <<SCRIPT
#!/bin/sh
echo \$\$ >"$WORK/late-keyring.pid"
sleep 15 &
read -r _ <"$KEYRING_GATE"
wait
printf '%s' vemora-test-password | exec gnome-keyring-daemon --foreground --unlock --components=secrets
SCRIPT
  chmod +x "$WORK/late-keyring-start"
  cat >"$WORK/late-keyring-services/org.freedesktop.secrets.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=$WORK/late-keyring-start
SERVICE
  start_private_bus "$bus" "$WORK/late-keyring-services" '<limit name="service_start_timeout">120000</limit>' ||
    fail "the session bus of the late keyring did not start"
  KEYRING_BUS_PID=$PRIVATE_BUS_PID
}
# Lets the late keyring of start_late_keyring start, and waits until it has; fails when nothing
# has asked for it yet.
open_keyring_gate() {
  timeout 20 sh -c "echo open >'$KEYRING_GATE'" || fail "the program never asked the late keyring"
  track_pid "$(cat "$WORK/late-keyring.pid")"
  wait_until secrets_up 20 || fail "the late keyring did not take the Secret Service name"
}

# Starts a private session bus on which the Secret Service never answers: its activation starts
# a program that does not take the name, so each call waits for the D-Bus timeout (25 s), as on a
# desktop whose keyring does not run. The program ends with the bus.
start_bus_without_keyring() {
  local bus="$WORK/bus-without-keyring"
  mkdir -p "$WORK/dbus-services"
  cat >"$WORK/dbus-services/org.freedesktop.secrets.service" <<SERVICE
[D-BUS Service]
Name=org.freedesktop.secrets
Exec=/bin/sh -c 'while [ -S "$bus" ]; do sleep 1; done'
SERVICE
  start_private_bus "$bus" "$WORK/dbus-services" || fail "the session bus without a keyring did not start"
  BUS_WITHOUT_KEYRING_PID=$PRIVATE_BUS_PID
  # Each look-up of the keyring that finds no Secret Service asks the bus to start one.
  dbus-monitor --session \
    "type='method_call',interface='org.freedesktop.DBus',member='StartServiceByName',arg0='org.freedesktop.secrets'" \
    >"$WORK/secret-service-starts.log" 2>&1 &
  track_pid $!
  wait_until "grep -q 'member=NameLost' '$WORK/secret-service-starts.log'" 10 || fail "the bus cannot be watched"
}
# How often the bus without a keyring was asked to start the Secret Service.
secret_service_starts() { grep -c 'member=StartServiceByName' "$WORK/secret-service-starts.log" || true; }

# The page's notices of what it cannot keep, in English.
SIGN_IN_NOT_KEPT="Your sign-in cannot be kept on this desktop: no keyring answers. You will have to sign in again at the next start."
CHANGES_NOT_KEPT="Your changes cannot be kept: the disk is full or cannot be written. What was saved before is not lost."

# Records every toast the program's page shows from now on (toast_watch.mjs), also across a
# reload of the page, until the program ends.
watch_toasts() {
  node --experimental-websocket --no-warnings "$TESTS/blackbox/toast_watch.mjs" "$CDP_PORT" >"$WORK/toast-watch.log" 2>&1 &
  track_pid $!
  wait_until "grep -q '^watching' '$WORK/toast-watch.log'" 90 || fail "the page's toasts cannot be watched: $(cat "$WORK/toast-watch.log")"
}
# The toasts seen since watch_toasts, as {"value":"[{\"text\":...,\"inside\":...}]"}.
toasts_seen() { page_eval 'sessionStorage.getItem("__toastsSeen") ?? "[]"'; }
# The same for the toasts $1, $2 ... each seen inside the window.
toasts_of() {
  node -e 'console.log(JSON.stringify({value: JSON.stringify(process.argv.slice(1).map((text) => ({text, inside: true})))}))' "$@"
}

# For tests marked "# needs: standins": switches to the program built against the stand-ins and
# starts the stand-ins on the loopback ports that build was given (the test runs in a network
# namespace of its own, so nothing else listens there). Exports REST_STANDIN, the REST base.
start_standins() {
  [ -x "${VEMORA_STANDINS_BUILD:-}/vemora" ] ||
    fail "no program built against the stand-ins at '${VEMORA_STANDINS_BUILD:-}' (scripts/build --standins)"
  BUILD=$VEMORA_STANDINS_BUILD
  local web="$TESTS/../../web"
  # Packages stay outside the bundle (the WebRTC peer is a native module) and resolve from the
  # web project's node_modules.
  ln -sfn "$web/node_modules" "$WORK/node_modules"
  "$web/node_modules/.bin/esbuild" "$web/e2e/standins/serve.ts" --bundle --platform=node --format=esm \
    --packages=external --log-level=warning --outfile="$WORK/standins.mjs" || fail "the stand-ins did not bundle"
  node "$WORK/standins.mjs" "$web/e2e/standins/program.env" >"$WORK/standins.log" 2>&1 &
  track_pid $!
  wait_until "grep -q ready '$WORK/standins.log'" 15 || fail "the stand-ins did not start: $(cat "$WORK/standins.log")"
  REST_STANDIN=$(sed -n 's/^NEXT_PUBLIC_ORVEL_API_BASE_URL=//p' "$web/e2e/standins/program.env")
  export REST_STANDIN
}

# Scripts the REST stand-in: script_rest METHOD PATH REPLIES_JSON (a list of {status, body}).
script_rest() {
  curl -sf -X POST "$REST_STANDIN/__control/script" -H 'Content-Type: application/json' \
    -d "{\"method\":\"$1\",\"path\":\"$2\",\"replies\":$3}" || fail "the REST stand-in took no script for $2"
}

# An approved account of role "user", as GET /api/auth carries it in "data".
APPROVED_USER='{"role":"user","is_approved":true,"email":"tester@example.test","name":"Tester","picture":[],"affiliation":"","can_broadcast":false}'

# What a signed-in run of the program needs besides the display: a private home and runtime
# folder, the keyring for the token pair, and the stand-ins with the REST one answering the user
# load for an approved account.
start_signed_in_services() {
  export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
  start_keyring
  start_standins
  script_rest GET /api/auth "[{\"status\":200,\"body\":{\"data\":$APPROVED_USER}}]"
}

# Starts build/vemora under $DISPLAY with its DevTools endpoint on a free port (exported as
# CDP_PORT) and a private home, runtime folder and single-instance lock. Its stderr goes to
# $WORK/vemora.log. EXTRA_CHROMIUM_FLAGS are added to the web view's flags.
start_program() {
  export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu${EXTRA_CHROMIUM_FLAGS:+ $EXTRA_CHROMIUM_FLAGS}"
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [[ "$XDG_RUNTIME_DIR" != "$WORK"* ]]; then
    export XDG_RUNTIME_DIR="$WORK/runtime"; mkdir -p "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
  fi
  export HOME=${TEST_HOME:-$WORK/home}; mkdir -p "$HOME"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
  CDP_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  export CDP_PORT
  # A program started in the background of a script ignores SIGINT; with PROGRAM_SIGINT=default
  # it takes Ctrl-C as one started from a terminal does.
  if [ "${PROGRAM_SIGINT:-}" = default ]; then
    set -- python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' "$BUILD/vemora" "$@"
  else
    set -- "$BUILD/vemora" "$@"
  fi
  QTWEBENGINE_REMOTE_DEBUGGING="127.0.0.1:$CDP_PORT" "$@" >"$WORK/vemora.log" 2>&1 &
  PROGRAM_PID=$!
  track_pid $PROGRAM_PID
  start_page_eval_server
}

# What the program was doing when it did not end: its log's last lines, each thread's state and,
# with gdb, each thread's stack (a hang on a busy machine is seldom seen twice).
program_state() {
  local t
  echo "the program's log ends with:"
  tail -n 20 "$WORK/vemora.log"
  for t in /proc/"$PROGRAM_PID"/task/*; do
    echo "thread $(cat "$t/comm" 2>/dev/null): $(sed 's/.*) //' "$t/stat" 2>/dev/null | cut -d' ' -f1) $(cat "$t/wchan" 2>/dev/null)"
  done
  if command -v gdb >/dev/null; then
    timeout 60 gdb -p "$PROGRAM_PID" -batch -ex "thread apply all bt 20" 2>/dev/null </dev/null | grep -E '^(Thread|#)' || true
  fi
}

# Waits up to $1 s (as wait_until) for the program to end; when it does not, prints program_state.
program_ends() {
  wait_until "! kill -0 $PROGRAM_PID 2>/dev/null" "$1" && return 0
  program_state >&2
  return 1
}

# page_eval's evaluator for the rest of the test (cdp_eval_server.mjs), started by the test's own
# shell: a wait loop's polls then cost a request each instead of a node start each.
start_page_eval_server() {
  [ -n "${PAGE_EVAL_PORT:-}" ] && return 0
  local file="$WORK/page_eval.port"
  # Without the test's environment: checks that look for what the test's own variables reach
  # (a ring, a runtime folder) must not find it.
  env -i PATH="$PATH" node --experimental-websocket --no-warnings "$TESTS/blackbox/cdp_eval_server.mjs" "$file" $$ \
    >>"$WORK/page_eval.log" 2>&1 </dev/null &
  track_pid $!
  # Without it page_eval falls back to a node start a call.
  wait_until "[ -s '$file' ]" 6 || true
  PAGE_EVAL_PORT=$(cat "$file" 2>/dev/null || true)
}

# Evaluates a JavaScript expression in the program's page; prints {"value":...} or {"exception":...}.
# The answer's bound ($2 s, default 20) holds outside the page too: a DevTools endpoint that accepts
# and never answers fails the call (status 124, as timeout(1) ends it).
page_eval() {
  local limit=${2:-20} fd reply LC_ALL=C
  # The braces keep the quieted stderr to the connect: a bare exec would keep it for the shell.
  if [ -n "${PAGE_EVAL_PORT:-}" ] && { exec {fd}<>"/dev/tcp/127.0.0.1/$PAGE_EVAL_PORT"; } 2>/dev/null; then
    # LC_ALL=C: ${#1} counts bytes.
    printf '%s %s %s\n%s' "$CDP_PORT" "$limit" "${#1}" "$1" >&"$fd"
    if ! IFS= read -r -t $((limit + 10)) -u "$fd" reply; then
      exec {fd}>&-
      return 124
    fi
    exec {fd}>&-
    case "$reply" in '!'*) echo "page_eval: ${reply#!}" >&2; return 1 ;; esac
    printf '%s\n' "$reply"
    return 0
  fi
  timeout $((limit + 10)) node --experimental-websocket --no-warnings "$TESTS/blackbox/cdp_eval.mjs" "$CDP_PORT" "$1" "$limit"
}

# Waits until the program's page has its bridge.
wait_for_page() {
  local deadline=$((SECONDS + 90))
  while ((SECONDS < deadline)); do
    # A document the test navigates away from carries __vemoraLeaving: the wait is for the next one.
    [ "$(page_eval 'window.__vemoraLeaving ? "leaving" : typeof window.__VEMORA_HOST__' 5 2>/dev/null)" = '{"value":"object"}' ] &&
      return 0
    sleep 0.5
  done
  echo "the page has no bridge after 90 s; the program's log:" >&2
  tail -n 40 "$WORK/vemora.log" >&2
  return 1
}

# The record button's text once it is $1 and enabled, or what it is after 40 s.
button_becomes() {
  page_eval "(async () => {
    let b;
    for (let i = 0; i < 200; i++) {
      b = document.querySelector('[data-record-button]');
      if (b && !b.disabled && b.textContent === '$1') break;
      await new Promise((r) => setTimeout(r, 200));
    }
    return b ? b.textContent + (b.disabled ? ' (disabled)' : '') : null;
  })()" 50
}

# Makes the program's user one whose install of the virtual microphone failed and who put it
# off: the permission gate then lets a program without the driver record. The user is past the
# first start's interpreter setup.
defer_virtual_mic_install() {
  [ "$(page_eval "localStorage.setItem('lc_vmic_install_failed', '1'), localStorage.setItem('lc_vmic_deferred', '1'), localStorage.setItem('lc_speaker_setup_done', '1'), true")" = \
    '{"value":true}' ] || fail "the virtual microphone's install could not be put off"
}

# The page is on its login screen, or the protected store holds an access token.
page_settled_sign_in() {
  [ "$(page_eval "(async () => location.pathname === '/login' ||
      (await window.__VEMORA_HOST__.invoke('plugin:protected-store|read', {key: 'cookie_accessToken'})) !== null)()")" = '{"value":true}' ]
}

# Signs the running program in with the token pair $1 / $2 (into the protected store), then
# loads route $3 afresh and waits for its page. The user has put the virtual microphone's
# install off (defer_virtual_mic_install); with VIRTUAL_MIC_GATE=open the gate asks as on a
# first start.
sign_in_program() {
  local got
  # A page that starts signed out removes the stored tokens on its way to the login screen. The
  # writes wait for that, or the removal may land between them and leave one token of the two.
  wait_until page_settled_sign_in 10 || fail "the page neither showed the login screen nor kept a sign-in: $(page_eval 'location.pathname')"
  [ "${VIRTUAL_MIC_GATE:-deferred}" = open ] || defer_virtual_mic_install
  got=$(page_eval "(async () => {
      const h = window.__VEMORA_HOST__;
      await h.invoke('plugin:protected-store|write', {key: 'cookie_accessToken', value: '$1'});
      await h.invoke('plugin:protected-store|write', {key: 'cookie_refreshToken', value: '$2'});
      window.__vemoraLeaving = true;
      location.replace('$3');
      return 'ok';
    })()")
  [ "$got" = '{"value":"ok"}' ] || fail "signing in: $got"
  sleep 1
  wait_for_page || fail "the route $3 did not load"
}

# Clicks the page's element $1 (a CSS selector) once the page shows it and it takes clicks (not
# disabled), within 30 s: a click on what has not come yet, or on a disabled button, is lost.
click_shown() {
  local got
  got=$(page_eval "(async () => {
    const ready = () => { const e = document.querySelector($(jq -Rn --arg s "$1" '$s')); return e && !e.disabled ? e : null; };
    for (let i = 0; i < 300 && !ready(); i++) await new Promise((r) => setTimeout(r, 100));
    const e = ready();
    if (!e) return document.querySelector($(jq -Rn --arg s "$1" '$s')) ? 'disabled' : 'missing';
    e.click();
    return 'clicked';
  })()" 40)
  [ "$got" = '{"value":"clicked"}' ] || fail "nothing to click at $1: $got"
}

# Evaluates $2 in the page and compares its JSON answer with $3; $1 names the check.
check() {
  local got
  got=$(page_eval "$2")
  [ "$got" = "$3" ] || fail "$1: expected $3, got $got"
  pass "$1"
}

# The program's window: Qt keeps a hidden helper window of the same name, so the mapped one.
main_window() {
  local w
  # A search or a look at a window fails when a window goes meanwhile (a window manager's own).
  for w in $(xdotool search --name '^Vemora$' 2>/dev/null || true); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && { echo "$w"; return 0; }
  done
  return 1
}

# A full-screen window that logs the button presses it receives, to lie under the overlay: its
# id goes to $CLICK_LOG_WINDOW; `presses` counts what it received.
start_click_log() {
  stdbuf -oL xev -geometry 1920x1080+0+0 -name vemora-click-log -event button ${KEYS_LOGGED:+-event keyboard} >"$WORK/clicks.log" 2>&1 &
  track_pid $!
  # A search walks every window, and fails when one goes meanwhile (a window manager's own).
  CLICK_LOG_WINDOW=
  wait_until 'CLICK_LOG_WINDOW=$(xdotool search --name "^vemora-click-log$" 2>/dev/null | head -1); [ -n "$CLICK_LOG_WINDOW" ]' 10 ||
    fail "the click log window did not show"
}
presses() { grep -c '^ButtonPress' "$WORK/clicks.log" || true; }
# The keys pressed in the click log, by key name, space-separated (with KEYS_LOGGED set before
# start_click_log, it logs the keyboard too).
keys_logged() {
  awk '/^KeyPress/ {press = 1} /^KeyRelease/ {press = 0}
       press && match($0, /keysym 0x[0-9a-f]+, [^)]+/) {
         split(substr($0, RSTART, RLENGTH), k, ", "); printf "%s%s", sep, k[2]; sep = " "; press = 0
       }' "$WORK/clicks.log"
}

# The centre of the page's element $1 (a CSS selector) in the program window's pixels, "x y",
# once it is shown (within 10 s); nothing when it is not.
element_centre() {
  page_eval "(async () => {
    for (let i = 0; i < 100; i++) {
      const r = document.querySelector($(jq -Rn --arg s "$1" '$s'))?.getBoundingClientRect();
      if (r && r.width > 0 && r.height > 0)
        return [r.left + r.width / 2, r.top + r.height / 2].map((v) => Math.round(v * devicePixelRatio)).join(' ');
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return '';
  })()" 20 | jq -r '.value // empty'
}

# Whether the page has taken the window's size $1 ("WIDTHxHEIGHT", in pixels) for its layout
# (within 10 s).
page_fills() {
  [ "$(page_eval "(async () => {
    const size = () => Math.round(innerWidth * devicePixelRatio) + 'x' + Math.round(innerHeight * devicePixelRatio);
    for (let i = 0; i < 100 && size() !== '$1'; i++) await new Promise((r) => setTimeout(r, 100));
    return size();
  })()" 20 | jq -r '.value')" = "$1" ]
}

# Whether the page shows an element matching the CSS selector $1 ("true" or "false"), once that
# is $2 (within 10 s) or what it is then. Polled in the page: one call, however slow a start of
# the DevTools client is on a busy machine.
shown() {
  page_eval "(async () => {
    const shown = () => !!document.querySelector($(jq -Rn --arg s "$1" '$s'));
    for (let i = 0; i < 100 && shown() !== ${2:-true}; i++) await new Promise((r) => setTimeout(r, 100));
    return shown();
  })()" 20 | jq -r '.value'
}

# The top-level window under the pointer as the X server picks it for input (a window manager's
# frame, if any): input shapes count, so a window that lets the pointer through is not it.
window_under_pointer() { xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p'; }
# Moves the pointer to the screen point $1 $2 as a pointing device does. `xdotool mousemove` warps
# the pointer, which no mouse or touchpad does and which the X server reports to no motion
# watcher; a step there and back through the XTEST device is the motion a hand makes.
pointer_to() {
  xdotool mousemove "$1" "$2"
  xdotool mousemove_relative -- 1 0
  xdotool mousemove_relative -- -1 0
}
# The top-level window that holds window $1: itself, or the frame a window manager put it in.
top_level_of() {
  local w=$1 tree root parent
  while tree=$(xwininfo -tree -id "$w"); do
    root=$(sed -n 's/^ *Root window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")
    parent=$(sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p' <<<"$tree")
    if [ -z "$parent" ] || [ "$parent" = "$root" ]; then echo $((w)); return 0; fi
    w=$parent
  done
  return 1
}
# Whether the pointer is over window $1's top level. Both sides are resolved now: a window
# manager may frame a window a while after it shows, and reports the frame or the client.
pointer_over() {
  local under top
  under=$(window_under_pointer) && [ -n "$under" ] || return 1
  top=$(top_level_of "$1") && [ -n "$top" ] || return 1
  [ "$(top_level_of "$under")" = "$top" ]
}

# Moves the pointer onto the centre of the page's element $1 (a CSS selector) in the program's
# window and rests there until the window takes input under it (at most 5 s), as a user's hand
# would, so that the overlay's click-through check has seen it.
point_at() {
  local at X Y WIDTH HEIGHT SCREEN WINDOW win
  at=$(element_centre "$1")
  [ -n "$at" ] || fail "the page shows no $1 to point at"
  win=$(main_window) || fail "no window named Vemora shows"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  pointer_to $((X + ${at% *})) $((Y + ${at#* }))
  wait_until "pointer_over $win" 5 || true
}
# A real pointer click on the page's element $1 (a CSS selector), after `point_at`.
click_element() { point_at "$1"; xdotool click 1; }
