#!/usr/bin/env bash
# needs: gui
# needs: standins
# A recording into document 7 whose second segment's interpretation the media-server stand-in
# withholds: at Stop the program translates that segment through the REST service (the request
# carries the segment and the segment before it as history), and the caption shows the REST
# translation. The REST stand-in keeps what the recording said as the document's log; in a fresh
# start of the program, "/r?doc_num=7" shows the same captions in the same order.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/recording_helpers.sh"
start_signed_in_services
MEDIA_STANDIN=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$TESTS/../../web/e2e/standins/program.env")
curl -sf -X POST "$REST_STANDIN/__control/account" -H 'Content-Type: application/json' \
  -d '{"documents":[{"doc_num":7,"doc_name":"Reopened lecture","timestamp":"2026-01-05T09:00:00.000Z"}]}' ||
  fail "the REST stand-in took no account"
curl -sf -X POST "$MEDIA_STANDIN/__control/withhold" -H 'Content-Type: application/json' -d '{"contentIndex":1,"docNum":"7"}' ||
  fail "the media-server stand-in took no withholding"

start_pulse
start_xvfb
# The stand-in's peer is on the loopback, which the web engine's WebRTC leaves out unless told.
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"
sign_in_program reopen-access reopen-refresh "/r?doc_num=7&rec=true&inputLang=English&outputLang=%ED%95%9C%EA%B5%AD%EC%96%B4"

mic_channel_open() {
  curl -sf "$MEDIA_STANDIN/__control/peers" | grep -q '"docNum":"7","openChannels":\[[^]]*"subscribed"'
}
wait_until mic_channel_open 60 ||
  fail "the microphone session's subscribed channel did not open: $(curl -s "$MEDIA_STANDIN/__control/peers"); log: $(tail -20 "$WORK/vemora.log")"

send_events() {
  local body
  body=$(python3 -c 'import json, sys; print(json.dumps({"channel": "subscribed", "docNum": "7", "texts": sys.argv[1:]}))' "$@")
  [ "$(curl -sf -X POST "$MEDIA_STANDIN/__control/send" -H 'Content-Type: application/json' -d "$body")" = '{"sent":1}' ] ||
    fail "the stand-in did not send the events"
}
final() { printf '{"type":"response.user_transcript.done","chat_history":[{"contentIndex":%s,"content":[{"text":"%s"}]}]}' "$1" "$2"; }
done_event() { printf '{"type":"response.audio_transcript.done","content_index":%s,"transcript":"%s","translation_target":"ko"}' "$1" "$2"; }
delta() { printf '{"type":"response.audio_transcript.delta","content_index":%s,"transcript":"%s"}' "$1" "$2"; }
first_caption_shown 7 'Good morning' ||
  fail "the first caption did not show: $(page_eval "document.querySelector('[data-overlay-captions]')?.textContent")"
send_events "$(final 0 'Good morning')" "$(done_event 0 '좋은 아침입니다')" \
  "$(final 1 'This part has no interpretation')" "$(delta 1 '이 부분')" "$(done_event 1 '이 부분은 통역이 있습니다')" \
  "$(final 2 'The last words')" "$(done_event 2 '마지막 말')"

# Every caption as "transcript | interpretation", once none is typing any more.
CAPTIONS='(() => [...document.querySelectorAll("[data-caption-index]")].map((c) =>
  c.dataset.captionIndex + ": " + (c.querySelector("[data-transcript]")?.textContent ?? "") + " | " +
  (c.querySelector("[data-interpretation]")?.textContent ?? "")))()'
captions_are() {
  local want
  want=$(python3 -c 'import json, sys; print(json.dumps({"value": sys.argv[1:]}, ensure_ascii=False, separators=(",", ":")))' "$@")
  [ "$(page_eval "$CAPTIONS")" = "$want" ]
}
wait_until "captions_are '0: Good morning | 좋은 아침입니다' '1: This part has no interpretation | ' '2: The last words | 마지막 말'" 20 ||
  fail "the captions while recording: $(page_eval "$CAPTIONS")"
pass "while recording, the withheld interpretation shows its original"

[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the recording is not shown: $(button_becomes Stop)"
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "the recording did not stop: $(tail -5 "$WORK/vemora.log")"
TRANSLATED='[local] translation of: This part has no interpretation'
wait_until "captions_are '0: Good morning | 좋은 아침입니다' '1: This part has no interpretation | $TRANSLATED' '2: The last words | 마지막 말'" 20 ||
  fail "the captions after Stop: $(page_eval "$CAPTIONS")"
pass "at Stop the caption of the withheld interpretation shows the REST translation"

translate_requests() {
  curl -sf "$REST_STANDIN/__control/requests" | node -e '
    const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
    const bodies = log.filter((r) => !r.preflight && r.path === "/api/main/translate").map((r) => JSON.parse(r.body));
    console.log(JSON.stringify(bodies.map(({ textInput, transHistory, inputLang, outputLang, docNum, index, isPartial }) =>
      ({ textInput, transHistory, inputLang, outputLang, docNum, index, isPartial }))));
  '
}
want='[{"textInput":"This part has no interpretation","transHistory":[{"role":"user","content":"Good morning"},{"role":"assistant","content":"좋은 아침입니다"}],"inputLang":"English","outputLang":"한국어","docNum":"7","index":1,"isPartial":false}]'
[ "$(translate_requests)" = "$want" ] || fail "the translate requests: $(translate_requests)"
pass "one translate request, with the segment and the one before it as history"

# A fresh start of the program opens the document from its route.
kill "$PROGRAM_PID"
program_ends 30 || fail "the program did not end on SIGTERM"
start_program
wait_for_page || fail "the page did not load after the restart"
requests_before=$(curl -sf "$REST_STANDIN/__control/requests" | node -e 'console.log(JSON.parse(require("fs").readFileSync(0, "utf8")).length)')
page_eval "window.__vemoraLeaving = true; location.replace('/r?doc_num=7'); 'ok'" >/dev/null
sleep 1
wait_for_page || fail "the route /r?doc_num=7 did not load"
wait_until "captions_are '0: Good morning | 좋은 아침입니다' '1: This part has no interpretation | $TRANSLATED' '2: The last words | 마지막 말'" 30 ||
  fail "the reopened document's captions: $(page_eval "$CAPTIONS"); log: $(grep -E 'docList|MongoDB|Supabase' "$WORK/vemora.log" | tail -5)"
pass "after a restart, /r?doc_num=7 shows the same captions in the same order"

paths_since() {
  curl -sf "$REST_STANDIN/__control/requests" | node -e '
    const log = JSON.parse(require("fs").readFileSync(0, "utf8")).slice(Number(process.argv[1]));
    console.log([...new Set(log.filter((r) => !r.preflight && ((r.method === "GET" && r.path.startsWith("/api/log/doc")) || r.path === "/api/main/translate")).map((r) => r.method + " " + r.url))].join(", "));
  ' "$requests_before"
}
[ "$(paths_since)" = "GET /api/log/doc, GET /api/log/doc/log?docNum=7" ] || fail "the reopening's requests: $(paths_since)"
pass "the stored log is used: no translation rows asked, nothing translated again"
check "not recording after the reopening" "document.querySelector('[data-record-button]')?.textContent" '{"value":"Start"}'
