#!/usr/bin/env bash
# needs: gui
# needs: standins
# A recording into a reopened document, through a network cut, ended with Ctrl-C. Document 7
# holds three stored lines; the media-server stand-in numbers every session's segments from 0,
# as a server may. Two sentences are recorded, the network is cut for 25 s and the recording
# reconnects, one more sentence is recorded, then SIGINT ends the program: the captions keep
# every stored line and show the new ones after them in order, the program releases the two
# sessions that are current at that moment (each once, and the two it left at the reconnection
# not again), and the stand-in's saved log holds every stored line unchanged and every new one
# in order.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
source "$(dirname "$0")/recording_helpers.sh"
start_signed_in_services
MEDIA_STANDIN=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$TESTS/../../web/e2e/standins/program.env")
curl -sf -X POST "$REST_STANDIN/__control/account" -H 'Content-Type: application/json' \
  -d '{"documents":[{"doc_num":7,"doc_name":"Stored lecture","timestamp":"2026-01-05T09:00:00.000Z"}]}' ||
  fail "the REST stand-in took no account"
STORED='{"docNum":"7","log":{"elapsedTime":40,"selectedLang":"한국어","inputLang":"English",
  "transcription":[
    {"role":"user","text":"Today we look at how cells divide.","timestamp":"00 : 04","contentIndex":0,"source":"mic"},
    {"role":"user","text":"The slides are on the course page.","timestamp":"00 : 10","contentIndex":0,"source":"desktop"},
    {"role":"user","text":"Ask any time.","timestamp":"00 : 15","contentIndex":1,"source":"mic"}],
  "interpretation":[
    {"role":"user","text":"오늘은 세포 분열을 봅니다.","timestamp":"00 : 04","contentIndex":0,"source":"mic"},
    {"role":"user","text":"슬라이드는 강의 페이지에 있습니다.","timestamp":"00 : 10","contentIndex":0,"source":"desktop"},
    {"role":"user","text":"언제든지 물어보세요.","timestamp":"00 : 15","contentIndex":1,"source":"mic"}]}}'
curl -sf -X POST "$REST_STANDIN/__control/log" -H 'Content-Type: application/json' -d "$STORED" ||
  fail "the REST stand-in took no stored log"
curl -sf -X POST "$MEDIA_STANDIN/__control/speech-events" -H 'Content-Type: application/json' -d '{"microphoneOnly":true}' ||
  fail "the media-server stand-in took no speech events"

start_pulse
speaking_microphone
start_xvfb
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
export QT_LOGGING_RULES="js.info=true"
PROGRAM_SIGINT=default start_program
wait_for_page || fail "the page did not load"
sign_in_program reopened-access reopened-refresh "/r?doc_num=7"

# Every caption as "transcript | interpretation".
CAPTIONS='(() => [...document.querySelectorAll("[data-caption-index]")].map((c) =>
  (c.querySelector("[data-transcript]")?.textContent ?? "") + " | " + (c.querySelector("[data-interpretation]")?.textContent ?? "")))()'
captions() { page_eval "$CAPTIONS"; }
STORED_CAPTIONS='"Today we look at how cells divide. | 오늘은 세포 분열을 봅니다.","The slides are on the course page. | 슬라이드는 강의 페이지에 있습니다.","Ask any time. | 언제든지 물어보세요."'
# The captions are the stored ones followed by new ones of the microphone's sessions: each session
# numbers its sentences from 1, and $1 says how many each session has captioned at least ("2 1":
# two, then one after a reconnection). A sentence that reaches the stand-in with a hole (a busy
# machine) is two stretches, so a session may have more; $2: more new captions than that in all.
captions_are_stored_then() {
  CAPS=$(captions) node -e '
    const caps = JSON.parse(process.env.CAPS).value, stored = JSON.parse("[" + process.argv[1] + "]");
    const want = process.argv[2] ? process.argv[2].split(" ").map(Number) : [], more = Number(process.argv[3] ?? -1);
    if (caps.length < stored.length || !stored.every((c, i) => caps[i] === c)) process.exit(1);
    const added = caps.slice(stored.length);
    const runs = [];
    for (const caption of added) {
      const n = Number(/^\[local\] speech (\d+) \([0-9.]+ s\) \| \[local\] interpretation of speech \1$/.exec(caption)?.[1]);
      if (n === 1) runs.push(1);
      else if (runs.length && n === runs[runs.length - 1] + 1) runs[runs.length - 1] = n;
      else process.exit(1);
    }
    process.exit(runs.length === want.length && runs.every((n, i) => n >= want[i]) && added.length > more ? 0 : 1);' \
    "$STORED_CAPTIONS" "$@"
}
new_captions() { CAPS=$(captions) node -e 'console.log(JSON.parse(process.env.CAPS).value.length - 3)'; }
wait_until captions_are_stored_then 30 || fail "the reopened document's captions: $(captions)"
pass "the reopened document shows its three stored lines"

# The newest session of document $1 ("7", or "7::desktop" for the computer sound) once its
# subscribed channel is open.
open_session() {
  curl -sf "$MEDIA_STANDIN/__control/peers" | node -e '
    const peers = JSON.parse(require("fs").readFileSync(0, "utf8")).filter((p) => p.docNum === process.argv[1]);
    const newest = peers.sort((a, b) => b.number - a.number)[0];
    if (!newest || !newest.openChannels.includes("subscribed")) process.exit(1);
    console.log(newest.number);' "$1"
}
badge() { page_eval "document.querySelector('[data-reconnect-badge]')?.getAttribute('data-reconnect-badge') ?? 'none'"; }
button() { page_eval "(() => { const b = document.querySelector('[data-record-button]'); return b ? b.textContent + (b.disabled ? ' (disabled)' : '') : null; })()"; }

[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on the reopened document: $(button)"
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
wait_until 'open_session 7 && open_session 7::desktop' 60 ||
  fail "the recording did not reach the media server: $(curl -s "$MEDIA_STANDIN/__control/peers"); log: $(tail -20 "$WORK/vemora.log")"
first_mic=$(open_session 7)
speak
wait_until "captions_are_stored_then 1" 20 || fail "the first sentence: $(captions); peers: $(curl -s "$MEDIA_STANDIN/__control/peers")"
heard=$(new_captions)
speak
wait_until "captions_are_stored_then 2 $heard" 20 || fail "the second sentence: $(captions)"
pass "two sentences are captioned after the stored lines"

# A cut of 25 s, as a user meets one: requests of the recording hang meanwhile.
cut_standin_network
cut_at=$SECONDS
wait_until '[ "$(badge)" = "{\"value\":\"waiting\"}" ]' 25 ||
  fail "the badge did not show the waiting phase during the cut: $(badge); log: $(tail -20 "$WORK/vemora.log")"
while ((SECONDS - cut_at < 25)); do sleep 1; done
restore_standin_network
wait_until '[ "$(badge)" = "{\"value\":\"none\"}" ] && [ "$(button)" = "{\"value\":\"Stop\"}" ]' 90 ||
  fail "the recording did not resume: badge $(badge), button $(button); log: $(tail -30 "$WORK/vemora.log")"
wait_until '[ "$(open_session 7)" -gt "$first_mic" ] && open_session 7::desktop' 30 ||
  fail "no new sessions in document 7: $(curl -s "$MEDIA_STANDIN/__control/peers")"
mic_session="backend-session-$(open_session 7)"
desktop_session="backend-session-$(open_session 7::desktop)"
heard=$(new_captions)
speak
# The new microphone session numbers its first segment 0 again.
wait_until "captions_are_stored_then '2 1' $heard" 20 ||
  fail "the sentence after the reconnection: $(captions)"
pass "after the reconnection the next sentence is captioned after the earlier ones"

alive() { live_backend_sessions "$MEDIA_STANDIN" | grep -cxF -e "$mic_session" -e "$desktop_session"; }
[ "$(alive)" -eq 2 ] || fail "the current sessions are not both alive before the signal: $(live_backend_sessions "$MEDIA_STANDIN" | paste -sd' ')"
kill -INT "$PROGRAM_PID"
# The page holds a close for at most 2500 ms; the bound here only keeps a broken run from hanging.
program_ends 15 || fail "the program did not end after SIGINT: $(tail -5 "$WORK/vemora.log")"
status=0; wait "$PROGRAM_PID" 2>/dev/null || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status: $(tail -5 "$WORK/vemora.log")"
wait_until 'each_released_once "$MEDIA_STANDIN" "$mic_session" "$desktop_session" && [ "$(alive)" -eq 0 ]' 5 ||
  fail "released on SIGINT: $(releases_seen "$MEDIA_STANDIN") (current: $mic_session $desktop_session); alive: $(live_backend_sessions "$MEDIA_STANDIN" | paste -sd' '); $(grep -E '\[(Stop|Cleanup|Backend|Desktop Backend|app)\]' "$WORK/vemora.log" | tail -8)"
pass "Ctrl-C after the reconnection releases both current sessions once ($mic_session, $desktop_session), and no session twice"

saved=$(curl -sf "$REST_STANDIN/__control/log?docNum=7") || fail "the stand-in has no log of document 7"
SAVED=$saved STORED=$STORED node -e '
  const saved = JSON.parse(process.env.SAVED), stored = JSON.parse(process.env.STORED).log;
  const pick = (e) => [e.source, e.text];
  for (const list of ["transcription", "interpretation"]) {
    const kept = saved[list].slice(0, 3).map(pick), want = stored[list].map(pick);
    if (JSON.stringify(kept) !== JSON.stringify(want)) { console.error(list, "stored lines:", JSON.stringify(kept)); process.exit(1); }
  }
  const added = saved.transcription.slice(3).map((e) => e.source + ": " + e.text.replace(/ \(.*$/, ""));
  // A sentence that reaches the stand-in with a hole (a busy machine) is two stretches: further
  // lines of a session are no fault, a missing or reordered one is. Two sentences, then one after
  // the reconnection.
  const runs = [];
  for (const line of added) {
    const n = Number(/^mic: \[local\] speech (\d+)$/.exec(line)?.[1]);
    if (n === 1) runs.push(1);
    else if (runs.length && n === runs[runs.length - 1] + 1) runs[runs.length - 1] = n;
    else runs.push(NaN);
  }
  if (runs.length !== 2 || !(runs[0] >= 2 && runs[1] >= 1)) {
    console.error("new lines:", JSON.stringify(added)); process.exit(1);
  }' || fail "the saved log of document 7: $saved"
pass "the saved log holds the stored lines unchanged and the three new ones in order"
