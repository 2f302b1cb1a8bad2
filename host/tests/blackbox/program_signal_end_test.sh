#!/usr/bin/env bash
# needs: gui
# needs: standins
# SIGTERM (a logout, a script's stop) while recording ends the real program like a window close:
# the recording stops and releases both interpretation sessions on the media-server stand-in,
# then the program and every web-engine helper process are gone. On the same start: the
# programs it starts (the browser through `xdg-open`, the virtual display's stand-in) hold
# none of the web engine's descriptors: the browser holds standard input, output and error only.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
source "$(dirname "$0")/recording_helpers.sh"
WEB=${VEMORA_WEB:-$(cd "$TESTS/../../web" && pwd)}

start_signed_in_services
MEDIA=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$WEB/e2e/standins/program.env")
start_pulse
start_xvfb
# The system browser: stays a while under a name of its own, so that its descriptors can be read.
mkdir -p "$WORK/bin"
printf '#!/bin/sh\nexec sleep 61.5\n' >"$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"
vdisplayd() { pids_with_env vemora-vdisplay "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; }
trap 'for pid in $(vdisplayd); do kill "$pid"; done; _cleanup' EXIT
export QT_LOGGING_RULES="js.info=true"
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"
sign_in_program sig-access sig-refresh /r

descriptors() { ls "/proc/$1/fd" 2>/dev/null | sort -n | tr '\n' ' '; }
invoke() { page_eval "window.__VEMORA_HOST__.invoke($1).then((v) => JSON.stringify(v), (e) => 'rejected: ' + e)" 60; }

# 1. What the programs we start hold.
[ "$(invoke "'open_external_url', {url: 'https://example.test/help'}")" = '{"value":"null"}' ] || fail "open_external_url"
browser_pid() { pgrep -u "$(id -u)" -f '^sleep 61\.5$' | head -1; }
wait_until '[ -n "$(browser_pid)" ]' 15 || fail "xdg-open was not started"
[ "$(descriptors "$(browser_pid)")" = "0 1 2 " ] || fail "xdg-open holds: $(ls -l "/proc/$(browser_pid)/fd")"
kill "$(browser_pid)"
got=$(invoke "'virtual_display_install'")
[[ "$got" == '{"value":"{\"installed\":true'* ]] || fail "virtual_display_install: $got"
wait_until '[ -n "$(vdisplayd)" ]' 15 || fail "vemora-vdisplayd was not started"
# What the stand-in opens itself (its lock, socket, signal descriptor) is its own; what it must
# not hold is anything the program holds: a socket, pipe or file of the program's, or more than
# its three standard streams of those.
identities() { for fd in /proc/"$1"/fd/*; do [ "${fd##*/}" -gt 2 ] && readlink "$fd"; done 2>/dev/null | grep -v '^anon_inode:' | sort -u; }
shared=$(comm -12 <(identities "$(vdisplayd | head -1)") <(identities "$PROGRAM_PID"))
[ -z "$shared" ] || fail "vemora-vdisplayd holds the program's descriptors: $shared"
pass "xdg-open holds standard input, output and error only, vemora-vdisplayd none of the program's descriptors"

# 2. SIGTERM while recording.
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r: $(tail -5 "$WORK/vemora.log")"
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
got=$(button_becomes Stop)
[ "$got" = '{"value":"Stop"}' ] || fail "not recording: $got; $(grep -E '\[(WebRTC|Audio|Desktop)\]' "$WORK/vemora.log" | tail -5)"
[ -z "$(released_sessions "$MEDIA")" ] || fail "sessions released before the signal: $(releases_seen "$MEDIA")"
# The web engine's helpers, found as the program's descendants while it runs.
descendants() { local child; for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done; }
helpers=$(for pid in $(descendants "$PROGRAM_PID"); do [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = QtWebEngineProc ] && echo "$pid"; done)
[ -n "$helpers" ] || fail "the left-behind check sees no web-engine helper even while the program runs"

kill -TERM "$PROGRAM_PID"
# The page holds a close for at most 2500 ms; the bound here only keeps a broken run from hanging.
program_ends 15 || fail "the program did not end after SIGTERM: $(tail -5 "$WORK/vemora.log")"
status=0; wait "$PROGRAM_PID" 2>/dev/null || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(tail -5 "$WORK/vemora.log")"
wait_until 'each_released_once "$MEDIA" backend-session-1 backend-session-2 && [ -z "$(live_backend_sessions "$MEDIA")" ]' 5 ||
  fail "sessions released on SIGTERM: $(releases_seen "$MEDIA") of backend-session-1 backend-session-2; $(grep -E '\[(Stop|Cleanup|app)\]' "$WORK/vemora.log" | tail -5)"
grep -q '\[Stop\] Cleanup complete' "$WORK/vemora.log" || fail "no stop before the end: $(tail -5 "$WORK/vemora.log")"
# The virtual display's stand-in outlives the program by design; the web engine's helpers must
# not, not even while it runs.
[ -n "$(vdisplayd)" ] || fail "vemora-vdisplayd ended with the program"
left() { for pid in $helpers; do [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = QtWebEngineProc ] && echo "$pid"; done; return 0; }
wait_until '[ -z "$(left)" ]' 10 || fail "left running after the program: $(ps -o pid,comm -p "$(left | paste -sd,)")"
pass "SIGTERM while recording releases both sessions once, then the program and its web-engine helpers end"
