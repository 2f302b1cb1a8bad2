#!/usr/bin/env bash
# needs: gui
# needs: standins
# A recording in the real program against the stand-ins, on a private PulseAudio: Start on "/r"
# records the test microphone through native capture (a capture thread per source), the
# media-server stand-in receives the tone on both SFU sessions, and Stop ends every capture
# thread and releases both interpretation sessions.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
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
cleanups() { curl -sf "$MEDIA/__control/requests" | grep -o '"method":"POST","path":"/api/webrtc/cleanup"' | wc -l; }
wait_until '[ "$(cleanups)" -eq 2 ]' 10 || fail "backend sessions released: $(cleanups)"
pass "Stop releases both interpretation sessions"

# Closing the window while recording: the close waits for the stop, which releases the server
# sessions, and the program then ends.
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the second recording did not connect"
page_eval "window.__VEMORA_HOST__.invoke('plugin:window|close', {}).then(() => 'asked')" >/dev/null || true
wait_until "! kill -0 $PROGRAM_PID 2>/dev/null" 15 || fail "the program did not end after the close: $(tail -5 "$WORK/vemora.log")"
wait_until '[ "$(cleanups)" -eq 4 ]' 10 || fail "sessions released by the close: $(cleanups) of 4"
[ "$(grep -c '\[Stop\] Cleanup complete' "$WORK/vemora.log")" -eq 2 ] || fail "no stop before the window closed: $(tail -5 "$WORK/vemora.log")"
pass "a close while recording stops the recording and releases its sessions first"
