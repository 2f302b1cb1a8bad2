#!/usr/bin/env bash
# needs: gui
# needs: standins
# A recording in the real program against the stand-ins, on a private PulseAudio: Start on "/r"
# records the test microphone through native capture (a capture thread per source), the
# media-server stand-in receives the tone on both SFU sessions, and Stop ends every capture
# thread and releases both interpretation sessions. A window close while recording releases the
# sessions of that moment, each once, also when the close comes as soon as the recording shows.
# Then a recording whose program is killed: its sessions stay alive until the next start on the
# same profile, which releases each of them once. On that start, a logout while recording
# releases the recording's sessions too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
source "$(dirname "$0")/recording_helpers.sh"
WEB=${VEMORA_WEB:-$(cd "$TESTS/../../web" && pwd)}

start_signed_in_services
MEDIA=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$WEB/e2e/standins/program.env")
start_pulse
start_xvfb
export QT_LOGGING_RULES="js.info=true"
# The media-server stand-in listens on the private loopback, which the web view offers as an
# ICE candidate only when asked, and under its own address rather than an mDNS name.
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"
sign_in_program rec-access rec-refresh /r

capture_threads() { cat /proc/"$PROGRAM_PID"/task/*/comm 2>/dev/null | grep '^capture-' | sort | tr '\n' ' '; }

[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r: $(tail -5 "$WORK/vemora.log")"
play_tone vemora_test_sink 0.2
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
got=$(button_becomes Stop)
[ "$got" = '{"value":"Stop"}' ] || fail "not recording: $got; $(grep -E '\[(WebRTC|Audio|Desktop)\]' "$WORK/vemora.log" | tail -5)"
pass "Start connects the recording"

[ "$(capture_threads)" = "capture-loopbac capture-mic " ] || fail "capture threads while recording: '$(capture_threads)'"
pass "native capture runs for the microphone and the computer sound"

peaks() { curl -sf "$MEDIA/__control/peers" | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>console.log(JSON.parse(s).map(p=>p.received.peak>0.05?"heard":"silent").join(" ")))'; }
wait_until '[ "$(peaks)" = "heard heard" ]' 20 || fail "the stand-in's peers: $(curl -sf "$MEDIA/__control/peers")"
pass "the media-server stand-in receives the tone on both sessions"

page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "the stop did not finish"
wait_until '[ -z "$(capture_threads)" ]' 10 || fail "capture threads after Stop: '$(capture_threads)'"
pass "Stop ends every capture thread"
wait_until 'each_released_once "$MEDIA" backend-session-1 backend-session-2 && [ -z "$(live_backend_sessions "$MEDIA")" ]' 10 ||
  fail "released by Stop: $(releases_seen "$MEDIA"); alive: $(live_backend_sessions "$MEDIA" | paste -sd' ')"
pass "Stop releases both interpretation sessions, each once"

# Closing the window while recording, as soon as the recording shows: the close releases the
# sessions of that moment (also one whose answer the page is still waiting for), waits for the
# stop, and the program then ends.
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the second recording did not connect"
page_eval "window.__VEMORA_HOST__.invoke('plugin:window|close', {}).then(() => 'asked')" >/dev/null || true
program_ends 15 || fail "the program did not end after the close: $(tail -5 "$WORK/vemora.log")"
wait "$PROGRAM_PID" 2>/dev/null || true
wait_until 'each_released_once "$MEDIA" backend-session-{1,2,3,4} && [ -z "$(live_backend_sessions "$MEDIA")" ]' 10 ||
  fail "released by the close: $(releases_seen "$MEDIA"); alive: $(live_backend_sessions "$MEDIA" | paste -sd' ')"
[ "$(grep -c '\[Stop\] Cleanup complete' "$WORK/vemora.log")" -eq 2 ] || fail "no stop before the window closed: $(tail -5 "$WORK/vemora.log")"
pass "a close while recording releases every session of the recording once and stops the recording first"

# A recording whose program is killed: its sessions stay alive.
start_program
wait_for_page || fail "the page did not load after the close"
sign_in_program rec-access rec-refresh /r
got=$(button_becomes Start)
[ "$got" = '{"value":"Start"}' ] || fail "no Start button after the restart: $got; $(page_eval 'location.href'); $(tail -5 "$WORK/vemora.log")"
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
got=$(button_becomes Stop)
[ "$got" = '{"value":"Stop"}' ] || fail "the recording after the restart did not connect: $got; $(tail -5 "$WORK/vemora.log")"
killed="backend-session-5 backend-session-6"
wait_until '[ "$(live_backend_sessions "$MEDIA" | paste -sd" ")" = "$killed" ]' 30 ||
  fail "the recording to be killed holds: $(live_backend_sessions "$MEDIA" | paste -sd' ')"
# The page's storage on disk names both, as the next start reads it.
stored() { grep -rlaF "$1" "$HOME/.local/share" 2>/dev/null | grep -q 'Local Storage'; }
wait_until 'stored backend-session-5 && stored backend-session-6' 30 || fail "the live sessions never reached the page's storage on disk"
kill -KILL "$PROGRAM_PID"
wait "$PROGRAM_PID" 2>/dev/null || true
before=$(releases_seen "$MEDIA")
[ "$(live_backend_sessions "$MEDIA" | paste -sd' ')" = "$killed" ] || fail "alive after the kill: $(live_backend_sessions "$MEDIA" | paste -sd' ')"

start_program
wait_for_page || fail "the page did not load after the kill"
wait_until 'each_released_once "$MEDIA" backend-session-{1,2,3,4,5,6} && [ -z "$(live_backend_sessions "$MEDIA")" ]' 30 ||
  fail "released by the start after the kill: $(releases_seen "$MEDIA") (before it: $before)"
pass "the start after a kill releases each session the killed recording left, once"

# A logout while recording: the session view goes, and the recording ends with it.
sign_in_program rec-access rec-refresh /r
got=$(button_becomes Start)
[ "$got" = '{"value":"Start"}' ] || fail "no Start button after the kill: $got; $(tail -5 "$WORK/vemora.log")"
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
got=$(button_becomes Stop)
[ "$got" = '{"value":"Stop"}' ] || fail "the recording after the kill did not connect: $got; $(tail -5 "$WORK/vemora.log")"
wait_until '[ "$(live_backend_sessions "$MEDIA" | paste -sd" ")" = "backend-session-7 backend-session-8" ]' 30 ||
  fail "the recording to log out of holds: $(live_backend_sessions "$MEDIA" | paste -sd' ')"
# Clicks the element $1 once the page shows it.
click_shown() {
  [ "$(page_eval "(async () => {
    for (let i = 0; i < 150; i++) {
      const e = document.querySelector('$1');
      if (e) { e.click(); return 'clicked'; }
      await new Promise((r) => setTimeout(r, 100));
    }
    return 'missing';
  })()" 30)" = '{"value":"clicked"}' ] || fail "the page shows no $1"
}
click_shown '[data-settings-button]'
click_shown '[data-settings-category="profile"]'
click_shown '[data-logout]'
wait_until '[ "$(page_eval location.pathname)" = "{\"value\":\"/login\"}" ]' 20 || fail "the logout did not reach the login page: $(page_eval location.pathname)"
wait_until 'each_released_once "$MEDIA" backend-session-{1,2,3,4,5,6,7,8} && [ -z "$(live_backend_sessions "$MEDIA")" ]' 20 ||
  fail "released by the logout: $(releases_seen "$MEDIA"); alive: $(live_backend_sessions "$MEDIA" | paste -sd' ')"
wait_until "grep -q '\[Stop\] Cleanup complete' '$WORK/vemora.log'" 20 || fail "the logout did not stop the recording: $(tail -5 "$WORK/vemora.log")"
pass "a logout while recording stops the recording and releases its sessions once"
