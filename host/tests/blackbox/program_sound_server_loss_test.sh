#!/usr/bin/env bash
# needs: gui
# needs: standins
# runs on: pulseaudio pipewire
# A recording whose sound server goes away for longer than the capture threads keep trying
# (20 s): the captures give up, and the recording ends as with an unplugged microphone: the
# record button says Start again, the dialog says the audio device could not be found, and the
# media-server stand-in has both interpretation sessions released by the program. Once the
# server is back, a new Start records the microphone and the computer sound again.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
WEB=${VEMORA_WEB:-$(cd "$TESTS/../../web" && pwd)}

start_signed_in_services
MEDIA=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$WEB/e2e/standins/program.env")
start_audio_server
start_xvfb
export QT_LOGGING_RULES="js.info=true"
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"
sign_in_program loss-access loss-refresh /r

capture_threads() { cat /proc/"$PROGRAM_PID"/task/*/comm 2>/dev/null | grep '^capture-' | sort | tr '\n' ' '; }
record() { page_eval "document.querySelector('[data-record-button]').click()" >/dev/null; }
dialog_title() { page_eval "document.querySelector('[role=\"dialog\"] h2')?.textContent ?? null"; }
# "heard heard" when both sessions opened after peer number $1 receive the tone.
peaks_after() {
  curl -sf "$MEDIA/__control/peers" | node -e '
    const peers = JSON.parse(require("fs").readFileSync(0, "utf8")).filter((p) => p.number > Number(process.argv[1]));
    console.log(peers.map((p) => (p.received.peak > 0.05 ? "heard" : "silent")).join(" "));' "$1"
}
newest_peer() { curl -sf "$MEDIA/__control/peers" | node -e '
  console.log(Math.max(0, ...JSON.parse(require("fs").readFileSync(0, "utf8")).map((p) => p.number)));'; }
# The backend sessions as "alive/endReason" words, in the stand-in's order.
sessions() { curl -sf "$MEDIA/__control/sessions" | node -e '
  const s = JSON.parse(require("fs").readFileSync(0, "utf8"));
  console.log(Object.values(s).map((x) => `${x.alive ? "alive" : "ended"}/${x.endReason}`).join(" "));'; }

[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r: $(tail -5 "$WORK/vemora.log")"
play_tone vemora_test_sink 0.2
record
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "not recording: $(grep -E '\[(WebRTC|Audio)\]' "$WORK/vemora.log" | tail -5)"
wait_until '[ "$(peaks_after 0)" = "heard heard" ]' 20 || fail "the stand-in's peers: $(curl -sf "$MEDIA/__control/peers")"
[ "$(capture_threads)" = "capture-loopbac capture-mic " ] || fail "capture threads while recording: '$(capture_threads)'"
pass "recording: the stand-in hears the tone on both sessions"

stop_audio_server
gone_at=$SECONDS
# The first capture to give up ends the recording, whose stop ends the other one.
wait_until "grep -Eq '^\[WASAPI\] giving up \((mic|loopback)\) after 13 recoverable resets$' '$WORK/vemora.log'" 30 ||
  fail "no capture gave up: $(grep WASAPI "$WORK/vemora.log" | tail -3)"
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "the recording went on after its capture gave up"
wait_until '[ "$(dialog_title)" = "{\"value\":\"The selected audio device could not be found.\"}" ]' 10 ||
  fail "the dialog after the loss: $(dialog_title)"
wait_until '[ "$(sessions)" = "ended/client_cleanup ended/client_cleanup" ]' 15 || fail "the stand-in's sessions: $(sessions)"
wait_until '[ -z "$(capture_threads)" ]' 10 || fail "capture threads after the loss: '$(capture_threads)'"
pass "a capture gave up: the recording ended with the lost-device dialog and released both sessions"

# The server stays away 20 s in all, well past the captures' last try.
while ((SECONDS - gone_at < 20)); do sleep 1; done
restart_audio_server
play_tone vemora_test_sink 0.2
page_eval "document.querySelector('[role=\"dialog\"] button').click()" >/dev/null
wait_until '[ "$(dialog_title)" = "{\"value\":null}" ]' 10 || fail "the dialog did not close: $(dialog_title)"
before=$(newest_peer)
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button with the server back: $(button_becomes Start)"
record
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "no new recording: $(grep -E '\[(WebRTC|Audio|WASAPI)\]' "$WORK/vemora.log" | tail -5)"
wait_until '[ "$(peaks_after "$before")" = "heard heard" ]' 20 ||
  fail "the new sessions: $(peaks_after "$before"); $(grep WASAPI "$WORK/vemora.log" | tail -3)"
[ "$(capture_threads)" = "capture-loopbac capture-mic " ] || fail "capture threads in the new recording: '$(capture_threads)'"
pass "with the server back a new Start records both sources again"

record
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "the stop did not finish"
wait_until '[ -z "$(capture_threads)" ]' 10 || fail "capture threads after Stop: '$(capture_threads)'"
pass "Stop ends the new recording's captures"
