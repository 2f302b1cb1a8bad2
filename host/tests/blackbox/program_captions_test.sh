#!/usr/bin/env bash
# needs: gui
# needs: standins
# A recording of the program built against the stand-ins: session events that the media-server
# stand-in sends on the microphone session's subscribed channel become caption bubbles in the
# overlay. The original shows at once; its interpretation types itself in behind a block cursor
# and lands on the side the languages give; markup in a remote text shows literally.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/audio_helpers.sh"
source "$(dirname "$0")/recording_helpers.sh"
start_signed_in_services
MEDIA_STANDIN=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$TESTS/../../web/e2e/standins/program.env")

start_pulse
start_xvfb
# The stand-in's peer is on the loopback, which the web engine's WebRTC leaves out unless told.
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"
# Signed in, then "/r" of document 7 with the recording asked for by the query.
sign_in_program captions-access captions-refresh "/r?doc_num=7&rec=true&inputLang=English&outputLang=%ED%95%9C%EA%B5%AD%EC%96%B4"

mic_channel_open() {
  curl -sf "$MEDIA_STANDIN/__control/peers" | grep -q '"docNum":"7","openChannels":\[[^]]*"subscribed"'
}
wait_until mic_channel_open 60 ||
  fail "the microphone session's subscribed channel did not open: $(curl -s "$MEDIA_STANDIN/__control/peers"); log: $(tail -20 "$WORK/vemora.log")"
recording_shown() { [ "$(page_eval "document.querySelector('[data-record-button]')?.textContent ?? null")" = '{"value":"Stop"}' ]; }
wait_until recording_shown 30 || fail "the page did not show the recording: $(page_eval "document.querySelector('[data-record-button]')?.textContent ?? null")"
pass "recording against the media-server stand-in"

# Every text the interpretation line of caption 1 shows, as the page draws it.
got=$(page_eval "(() => {
    window.__seen = [];
    new MutationObserver(() => {
      const line = document.querySelector('[data-caption-index=\"1\"] [data-interpretation]');
      if (line && window.__seen.at(-1) !== line.textContent) window.__seen.push(line.textContent);
    }).observe(document.body, {subtree: true, childList: true, characterData: true});
    return 'ok';
  })()")
[ "$got" = '{"value":"ok"}' ] || fail "watching the captions: $got"

send_events() {
  local body
  body=$(python3 -c 'import json, sys; print(json.dumps({"channel": "subscribed", "docNum": "7", "texts": sys.argv[1:]}))' "$@")
  [ "$(curl -sf -X POST "$MEDIA_STANDIN/__control/send" -H 'Content-Type: application/json' -d "$body")" = '{"sent":1}' ] ||
    fail "the stand-in did not send the events"
}
chat() { printf '{"type":"response.user_transcript.done","chat_history":[%s]}' "$1"; }
first_caption_shown 7 'Good morning' ||
  fail "the first caption did not show: $(page_eval "document.querySelector('[data-overlay-captions]')?.textContent")"
pass "the first original shows as a caption"

ORIGINAL='Welcome <b onmouseover=alert(1)>all</b>'
send_events \
  "$(chat '{"contentIndex":0,"content":[{"text":"Good morning"}]},{"contentIndex":1,"content":[{"text":"Welcome <b onmouseover=alert(1)>all</b>"}]}')" \
  '{"type":"response.audio_transcript.delta","content_index":1,"transcript":"모두 ","detected_language":"ko","translation_target":"ko"}' \
  '{"type":"response.audio_transcript.done","content_index":1,"transcript":"모두 환영합니다","detected_language":"ko","translation_target":"ko"}'
wait_until '[ "$(page_eval "window.__seen.at(-1)")" = "{\"value\":\"모두 환영합니다\"}" ]' 15 ||
  fail "the interpretation did not finish typing: $(page_eval "window.__seen")"
seen=$(page_eval "window.__seen")
echo "interpretation line of caption 1: $seen"
page_eval "window.__seen.length >= 5 && window.__seen.slice(0, -1).every((t) => t.endsWith('█')) && window.__seen.some((t) => t === '모두 환█')" |
  grep -qx '{"value":true}' || fail "the interpretation was not typed in one character at a time: $seen"
pass "the interpretation types itself in behind a block cursor"

check "the original shows literally" "document.querySelector('[data-caption-index=\"1\"] [data-transcript]').textContent" \
  "$(python3 -c 'import json, sys; print(json.dumps({"value": sys.argv[1]}, ensure_ascii=False, separators=(",", ":")))' "$ORIGINAL")"
check "no markup from a remote text" "document.querySelectorAll('[data-overlay-captions] b').length" '{"value":0}'

# The side rule: right when the caption's language is the output language and input and output
# differ; the panel has the codes of the selected languages from the language table.
codes=$(page_eval "(() => { const p = document.querySelector('[data-overlay-captions]'); return p.dataset.inputLang + '>' + p.dataset.outputLang; })()")
side=$(page_eval "document.querySelector('[data-caption-index=\"1\"]').dataset.side")
# (English into Korean, from the record route's query.)
[ "$codes" = '{"value":"en>ko"}' ] || fail "the caption panel's language codes: $codes"
[ "$side" = '{"value":"right"}' ] || fail "a Korean caption into Korean ($codes) is on the right, not $side"
pass "caption 1 on the side its language gives ($codes, $side)"

# Stop, so that the program releases the sessions and leaves nothing running at the exit.
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
wait_until '[ "$(page_eval "document.querySelector(\"[data-record-button]\")?.textContent")" = "{\"value\":\"Start\"}" ]' 30 ||
  fail "the recording did not stop: $(page_eval "document.querySelector('[data-record-button]')?.textContent")"
pass "stopped"
