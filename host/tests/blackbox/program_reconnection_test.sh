#!/usr/bin/env bash
# needs: gui
# needs: standins
# A recording of the program built against the stand-ins that loses the network: nftables rules
# in the test's own network namespace drop the stand-ins' TCP ports and all UDP on the loopback
# for about 25 s. The badge says the recording waits for the network; once it is back the
# recording resumes by itself in the same document, and a sentence spoken after the cut is
# captioned below the one spoken before, and only the new sessions' peer connections still send:
# the media server gets no more audio on the old ones. Then the media server ends the session with
# "kill_requested": the recording stops with the "Recording stopped" dialog and no reconnection.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
source "$(dirname "$0")/recording_helpers.sh"
start_signed_in_services
MEDIA_STANDIN=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$TESTS/../../web/e2e/standins/program.env")

start_pulse
speaking_microphone
# The virtual microphone, as the local mode runs it: the stop then hands the live microphone to the
# idle pass-through, so an old connection left open would go on sending it. A ring of its own.
export VEMORA_VMIC_RING="/vemora_vmic_reconnect_$$"
"$BUILD/vemora-vmicd" 2>"$WORK/vmicd.log" &
track_pid $!
wait_until 'grep -q "ready: " "$WORK/vmicd.log"' 20 || fail "the virtual microphone's driver: $(cat "$WORK/vmicd.log")"
start_xvfb

# The microphone's session sends a transcript for each stretch of speech it receives.
curl -sf -X POST "$MEDIA_STANDIN/__control/speech-events" -H 'Content-Type: application/json' -d '{"microphoneOnly":true}' ||
  fail "the media-server stand-in took no speech events"

EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
export QT_LOGGING_RULES="js.info=true"
start_program
wait_for_page || fail "the page did not load"
sign_in_program reconnect-access reconnect-refresh "/r?doc_num=7&rec=true&inputLang=English&outputLang=%ED%95%9C%EA%B5%AD%EC%96%B4"

# The newest microphone session's number once it belongs to document 7 and its subscribed
# channel is open (the computer sound's document number is "7::desktop").
open_mic_session() {
  curl -sf "$MEDIA_STANDIN/__control/peers" | node -e '
    const peers = JSON.parse(require("fs").readFileSync(0, "utf8")).filter((p) => p.docNum === "7");
    const newest = peers.sort((a, b) => b.number - a.number)[0];
    if (!newest || !newest.openChannels.includes("subscribed")) process.exit(1);
    console.log(newest.number);'
}
caption() { page_eval "document.querySelector('[data-caption-index=\"$1\"] [data-transcript]')?.textContent ?? null"; }
captions_count() { page_eval "document.querySelectorAll('[data-caption-index] [data-transcript]').length" | sed -E 's/[^0-9]//g'; }
badge() { page_eval "document.querySelector('[data-reconnect-badge]')?.getAttribute('data-reconnect-badge') ?? 'none'"; }
button() { page_eval "(() => { const b = document.querySelector('[data-record-button]'); return b ? b.textContent + (b.disabled ? ' (disabled)' : '') : null; })()"; }
# Whether only the live recording's peers (the newest of document 7 and of "7::desktop") still
# send: true once each of them has taken 50 more audio packets (a second of audio) since the
# baseline while every other peer took none. A reading in which another one took some becomes the
# new baseline. What the last reading saw is in $WORK/streams.
only_live_peers_send() {
  curl -sf "$MEDIA_STANDIN/__control/peers" >"$WORK/peers.now" || return 1
  node -e '
    const fs = require("fs");
    const read = (file) => { try { return JSON.parse(fs.readFileSync(file, "utf8")); } catch { return null; } };
    const [now, base] = [read(process.argv[1]), read(process.argv[2])];
    const newest = (doc) => now.filter((p) => p.docNum === doc).sort((a, b) => b.number - a.number)[0];
    const live = new Set(["7", "7::desktop"].map(newest).filter(Boolean).map((p) => p.id));
    const taken = (p) => (p.rtpPackets ?? 0) - ((base ?? []).find((b) => b.id === p.id)?.rtpPackets ?? 0);
    const seen = now.map((p) => `${p.number}${live.has(p.id) ? " (live)" : ""}: ${taken(p)}`).join(", ");
    fs.writeFileSync(process.argv[3], `audio packets since the baseline, by peer: ${seen}`);
    if (base === null || live.size < 2) process.exit(3);
    if (now.some((p) => live.has(p.id) && taken(p) < 50)) process.exit(1);
    process.exit(now.some((p) => !live.has(p.id) && taken(p) !== 0) ? 3 : 0);' "$WORK/peers.now" "$WORK/peers.base" "$WORK/streams"
  local verdict=$?
  [ "$verdict" -eq 3 ] && mv "$WORK/peers.now" "$WORK/peers.base"
  return "$verdict"
}
mic_requests() {
  curl -sf "$MEDIA_STANDIN/__control/requests" | node -e '
    const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
    console.log(log.filter((r) => !r.preflight && r.route === "subscribe" && r.json?.docNum === "7").length);'
}

wait_until open_mic_session 60 ||
  fail "the recording did not reach the media server: $(curl -s "$MEDIA_STANDIN/__control/peers"); log: $(tail -20 "$WORK/vemora.log")"
first_session=$(open_mic_session)
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "recording, the record button shows $(button)"
speak
wait_until '[[ "$(caption 0)" == "{\"value\":\"[local] speech 1 "* ]]' 20 ||
  fail "the sentence before the cut was not captioned: $(caption 0)"
pass "recording in document 7: the sentence before the cut is captioned ($(caption 0))"

# Every phase the badge shows from now on, in order.
got=$(page_eval "(() => {
    window.__phases = [];
    const note = () => {
      const phase = document.querySelector('[data-reconnect-badge]')?.getAttribute('data-reconnect-badge') ?? 'none';
      if (window.__phases.at(-1) !== phase) window.__phases.push(phase);
    };
    note();
    new MutationObserver(note).observe(document.body, {subtree: true, childList: true, attributes: true});
    return 'ok';
  })()")
[ "$got" = '{"value":"ok"}' ] || fail "watching the badge: $got"

cut_standin_network
cut_at=$SECONDS
wait_until '[ "$(badge)" = "{\"value\":\"waiting\"}" ]' 25 ||
  fail "the badge did not show the waiting phase during the cut: $(badge); log: $(tail -20 "$WORK/vemora.log")"
check "the badge's text while the network is gone" "document.querySelector('[data-reconnect-badge]').textContent" \
  '{"value":"Network connection lost — recording will resume automatically once it recovers"}'
[ "$(button)" = '{"value":"Start"}' ] || fail "during the cut the record button shows $(button)"
while ((SECONDS - cut_at < 25)); do
  [ "$(badge)" = '{"value":"waiting"}' ] || fail "the badge left the waiting phase while the network was gone: $(badge)"
  sleep 1
done
restore_standin_network
pass "cut off for $((SECONDS - cut_at)) s: the badge waits for the network"

wait_until '[ "$(badge)" = "{\"value\":\"none\"}" ] && [ "$(button)" = "{\"value\":\"Stop\"}" ]' 90 ||
  fail "the recording did not resume: badge $(badge), button $(button); log: $(tail -30 "$WORK/vemora.log")"
wait_until 'open_mic_session && [ "$(open_mic_session)" -gt "$first_session" ]' 30 ||
  fail "no new microphone session in document 7: $(curl -s "$MEDIA_STANDIN/__control/peers")"
check "the badge went from waiting through reconnecting to gone" "window.__phases.filter((p) => p !== 'none').join(' ')" \
  '{"value":"waiting reconnecting"}'
check "still the record route of document 7" "new URLSearchParams(location.search).get('doc_num')" '{"value":"7"}'
pass "the recording resumed by itself in document 7 (session $(open_mic_session) after $first_session)"

rm -f "$WORK/peers.base"
wait_until only_live_peers_send 30 ||
  fail "the peers of the recording before the cut still send to the media server: $(cat "$WORK/streams")"
pass "the media server receives only the resumed recording's two streams ($(cat "$WORK/streams"))"

# A sentence that reached the stand-in with a hole (a busy machine) was two stretches, two captions:
# the next one is the first of the new session.
earlier=$(captions_count)
[ "${earlier:-0}" -ge 1 ] || fail "the caption before the cut is gone: $(caption 0)"
speak
wait_until '[[ "$(caption "$earlier")" == "{\"value\":\"[local] speech 1 "* ]]' 20 ||
  fail "the sentence after the cut was not captioned: $(caption "$earlier"); captions: $(page_eval "document.querySelector('[data-overlay-captions]')?.textContent")"
[[ "$(caption 0)" == '{"value":"[local] speech 1 '* ]] || fail "the caption before the cut is gone: $(caption 0)"
pass "the sentence spoken after the cut is captioned below the earlier one ($(caption "$earlier"))"

# The server ends the session: no reconnection, the "Recording stopped" dialog.
subscribes=$(mic_requests)
page_eval "window.__phases = []" >/dev/null
ended=$(curl -sf -X POST "$MEDIA_STANDIN/__control/end-session" -H 'Content-Type: application/json' -d '{"endReason":"kill_requested"}') ||
  fail "the stand-in did not end the sessions"
[[ "$ended" == *backend-session-* ]] || fail "no live session to end: $ended"
wait_until '[ "$(page_eval "document.querySelector(\"[data-recording-stopped-dialog] h2\")?.textContent")" = "{\"value\":\"Recording stopped\"}" ]' 30 ||
  fail "no \"Recording stopped\" dialog after kill_requested: button $(button); log: $(tail -20 "$WORK/vemora.log")"
wait_until '[ "$(button)" = "{\"value\":\"Start\"}" ]' 30 || fail "the recording did not stop: $(button)"
# A reconnection would show within a few seconds; it asks nothing of the server.
sleep 5
check "no reconnection badge after kill_requested" "window.__phases.filter((p) => p !== 'none').length" '{"value":0}'
[ "$(mic_requests)" = "$subscribes" ] || fail "the recording was started again after kill_requested"
pass "kill_requested stops the recording with the \"Recording stopped\" dialog and no reconnection"
