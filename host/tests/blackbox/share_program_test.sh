#!/usr/bin/env bash
# needs: gui
# needs: standins
# A recording of the program built against the stand-ins, shared from the control bar: the
# subscribe asks for the broadcast, the dialog shows the website's link with the code only, and
# the QR code on the screen decodes to that link. A second Chromium opens the link on the website
# stand-in's viewer: wrong passwords are refused alike with nothing of the session requested, the
# right one shows the stored line, and a caption sent afterwards arrives live.
source "$(dirname "$0")/lib.sh"
# The website stand-in serves the viewer from the export the program carries.
export VEMORA_STANDIN_SITE="$VEMORA_STANDINS_BUILD/../assets/standins/packed"
[ -f "$VEMORA_STANDIN_SITE/share.html" ] || fail "no viewer page in the program's export at $VEMORA_STANDIN_SITE"
start_signed_in_services
ENV_FILE="$TESTS/../../web/e2e/standins/program.env"
address() { sed -n "s/^$1=//p" "$ENV_FILE"; }
MEDIA_STANDIN=$(address NEXT_PUBLIC_WRTC_DEFAULT_URL)
DB_STANDIN=$(address NEXT_PUBLIC_SUPABASE_URL)
WEBSITE=$(address NEXT_PUBLIC_AUTH_WEB_BASE)
BROADCASTER=${APPROVED_USER/\"can_broadcast\":false/\"can_broadcast\":true}
script_rest GET /api/auth "[{\"status\":200,\"body\":{\"data\":$BROADCASTER}}]"
curl -sf -X POST "$REST_STANDIN/__control/account" -H 'Content-Type: application/json' \
  -d '{"documents":[{"doc_num":7,"doc_name":"Weekly meeting","timestamp":"2026-01-05T09:00:00.000Z"}]}' ||
  fail "the REST stand-in took no account"

start_pulse
export SCREEN_SHOWN="$WORK/screen"
mkdir -p "$SCREEN_SHOWN"
start_xvfb
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns"
start_program
wait_for_page || fail "the page did not load"
sign_in_program share-access share-refresh "/r?doc_num=7&rec=true&inputLang=English&outputLang=%ED%95%9C%EA%B5%AD%EC%96%B4"

mic_channel_open() {
  curl -sf "$MEDIA_STANDIN/__control/peers" | grep -q '"docNum":"7","openChannels":\[[^]]*"subscribed"'
}
wait_until mic_channel_open 60 ||
  fail "the microphone session's subscribed channel did not open: $(curl -s "$MEDIA_STANDIN/__control/peers"); log: $(tail -20 "$WORK/vemora.log")"
curl -sf "$MEDIA_STANDIN/__control/requests" | python3 -c '
import json, sys
bodies = [r["json"] for r in json.load(sys.stdin) if r["route"] == "subscribe"]
mic = [b for b in bodies if b.get("docNum") == "7"]
sys.exit(0 if mic and all(b.get("enableBroadcast") is True for b in mic) else 1)' ||
  fail "the microphone session did not ask for the broadcast"
pass "recording document 7, the subscribe asks for the broadcast"

# A first caption before anybody watches: the stand-in stores it as the session's row.
send_events() {
  local body
  body=$(python3 -c 'import json, sys; print(json.dumps({"channel": "subscribed", "docNum": "7", "texts": sys.argv[1:]}))' "$@")
  [ "$(curl -sf -X POST "$MEDIA_STANDIN/__control/send" -H 'Content-Type: application/json' -d "$body")" = '{"sent":1}' ] ||
    fail "the stand-in did not send the events"
}
send_events '{"type":"response.user_transcript.done","chat_history":[{"contentIndex":0,"content":[{"text":"Good morning"}]}]}' \
  '{"type":"response.audio_transcript.done","content_index":0,"transcript":"좋은 아침입니다","translation_target":"ko"}'

got=$(page_eval "(() => { const b = document.querySelector('[data-control-bar] [data-share]'); if (!b) return 'no share button'; b.click(); return 'ok'; })()")
[ "$got" = '{"value":"ok"}' ] || fail "the control bar's share button: $got"
wait_until '[ "$(page_eval "document.querySelector(\"[data-share-qr]\")?.complete === true")" = "{\"value\":true}" ]' 20 ||
  fail "the share dialog with its QR code did not show: $(page_eval "document.querySelector('[data-share-dialog]')?.textContent")"
LINK=$(page_eval "document.querySelector('[data-share-link]').value" | python3 -c 'import json, sys; print(json.load(sys.stdin)["value"])')
CODE=$(page_eval "document.querySelector('[data-share-dialog-code]').textContent" | python3 -c 'import json, sys; print(json.load(sys.stdin)["value"])')
PASSWORD=$(page_eval "document.querySelector('[data-share-dialog-password]').textContent" | python3 -c 'import json, sys; print(json.load(sys.stdin)["value"])')
[ "$LINK" = "$WEBSITE/share?code=$CODE" ] || fail "the link is '$LINK', not the website's viewer with the code $CODE"
[[ "$PASSWORD" =~ ^[0-9]{4}$ ]] || fail "the password is '$PASSWORD'"
pass "the dialog shows the website's link $LINK, the code and a 4-digit password"

# The QR code as the screen shows it, read by a real decoder: the dialog scrolls it into the
# overlay's view; Xvfb's frame buffer is an XWD image, of which a PPM is what zbarimg reads.
page_eval "document.querySelector('[data-share-qr]').scrollIntoView({block: 'center'})" >/dev/null
screen_qr() {
  python3 - "$SCREEN_SHOWN/Xvfb_screen0" "$WORK/screen.ppm" <<'PY'
import struct, sys
with open(sys.argv[1], 'rb') as f:
    header = struct.unpack('>25I', f.read(100))
    size, width, height, bits, line, colours = header[0], header[4], header[5], header[11], header[12], header[19]
    f.seek(size + colours * 12)
    data = f.read(line * height)
step = bits // 8
out = bytearray()
for y in range(height):
    row = data[y * line:y * line + width * step]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = row[2::step], row[1::step], row[0::step]
    out += rgb
with open(sys.argv[2], 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (width, height) + bytes(out))
PY
  zbarimg --quiet --raw -Sdisable -Sqrcode.enable "$WORK/screen.ppm" 2>/dev/null
}
deadline=$((SECONDS + 30))
until [ "$(screen_qr)" = "$LINK" ]; do
  ((SECONDS < deadline)) || fail "the QR code on the screen reads '$(screen_qr)', not '$LINK'"
  sleep 0.5
done
pass "the QR code on the screen decodes to the link"

# Another browser follows the recording.
cp "$TESTS/blackbox/share_viewer.mjs" "$WORK/share_viewer.mjs"
timeout 240 node "$WORK/share_viewer.mjs" "$LINK" "$PASSWORD" "$MEDIA_STANDIN" "$REST_STANDIN" "$DB_STANDIN" ||
  fail "the viewer did not follow the shared recording"

page_eval "document.querySelector('[data-share-dialog-close]').click()" >/dev/null
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the recording is not shown: $(button_becomes Stop)"
page_eval "document.querySelector('[data-record-button]').click()" >/dev/null
wait_until '[ "$(page_eval "document.querySelector(\"[data-record-button]\")?.textContent")" = "{\"value\":\"Start\"}" ]' 30 ||
  fail "the recording did not stop: $(page_eval "document.querySelector('[data-record-button]')?.textContent")"
pass "stopped"
