#!/usr/bin/env bash
# needs: gui
# needs: standins
# The support desk's unread dot in the program built against the stand-ins: the session
# component asks for the unread count at once with the user's token and then every minute; an
# inquiry filed with two real PNG photos, answered by the super administrator through the REST
# stand-in, turns the red dot on the settings button on within one poll, and the author's reading
# of it turns the dot off again within one poll. The photos come back byte for byte and decode in
# the program's web view.
source "$(dirname "$0")/lib.sh"
start_signed_in_services
start_xvfb
start_program
wait_for_page || fail "the page did not load"
sign_in_program support-access support-refresh "/r"

USER_AUTH='Authorization: Bearer support-access'
ADMIN_AUTH='Authorization: Bearer support-admin-token'
json() { python3 -c "import json, sys; d = json.load(sys.stdin); print(eval(sys.argv[1]))" "$1"; }

# The page's polls of the unread count, one line each with the token it carried.
count_polls() {
  curl -sf "$REST_STANDIN/__control/requests" | python3 -c '
import json, sys
for r in json.load(sys.stdin):
    if not r["preflight"] and r["path"] == "/api/support/unread-count":
        print(r["headers"].get("authorization", "no token"))'
}
polls() { count_polls | wc -l; }
wait_until '[ "$(polls)" -ge 1 ]' 60 || fail "the unread count was not asked for; log: $(tail -20 "$WORK/vemora.log")"
[ "$(count_polls | sort -u)" = "Bearer support-access" ] || fail "the unread count was asked with: $(count_polls | sort -u)"
dot() { page_eval '(() => { const b = document.querySelector("[data-control-bar] button[aria-label=\"Overlay settings\"]"); return b ? (b.querySelector("[data-settings-badge]") ? "dot" : "none") : "no button"; })()'; }
wait_until '[ "$(dot)" != "{\"value\":\"no button\"}" ]' 30 || fail "the control bar shows no settings button"
[ "$(dot)" = '{"value":"none"}' ] || fail "before any reply the settings button shows: $(dot)"
pass "the session component asks for the unread count with the user's token; no dot while it is 0"

# Two real PNG files of different sizes, uploaded through the signed storage addresses.
python3 - "$WORK" <<'PY'
import struct, sys, zlib
def png(path, width, height, rgb):
    row = b"\x00" + bytes(rgb) * width
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))
png(sys.argv[1] + "/first.png", 32, 24, (200, 30, 30))
png(sys.argv[1] + "/second.png", 17, 40, (30, 30, 200))
PY
paths=()
for name in first second; do
  answer=$(curl -sf -X POST "$REST_STANDIN/api/support/upload-url" -H "$USER_AUTH" -H 'Content-Type: application/json' \
    -d "{\"filename\":\"$name.png\"}") || fail "no upload address for $name.png"
  curl -sf -X PUT "$(echo "$answer" | json 'd["data"]["signedUrl"]')" -H 'content-type: image/png' --data-binary "@$WORK/$name.png" ||
    fail "the storage took no $name.png"
  paths+=("$(echo "$answer" | json 'd["data"]["path"]')")
done
curl -sf -X POST "$REST_STANDIN/api/support" -H "$USER_AUTH" -H 'Content-Type: application/json' -d "{\"title\":\"The mic stops\",
  \"body\":\"After a minute\",\"category\":\"bug\",\"imagePaths\":[\"${paths[0]}\",\"${paths[1]}\"],\"lang\":\"en\"}" >/dev/null ||
  fail "the inquiry was not filed"
ID=$(curl -sf "$REST_STANDIN/api/support" -H "$USER_AUTH" | json 'd["data"][0]["id"]')
urls=$(curl -sf "$REST_STANDIN/api/support/$ID" -H "$USER_AUTH" | json '" ".join(i["url"] for i in d["data"]["images"])')
i=0
for url in $urls; do
  name=$([ $i = 0 ] && echo first || echo second)
  curl -sf "$url" -o "$WORK/back-$name.png" && cmp -s "$WORK/$name.png" "$WORK/back-$name.png" || fail "$name.png did not come back as sent"
  i=$((i + 1))
done
[ $i = 2 ] || fail "the inquiry carries $i photos, not 2"
sizes=$(page_eval "(async () => Promise.all('$urls'.split(' ').map(async (u) => {
    const image = new Image(); image.src = u; await image.decode(); return image.naturalWidth + 'x' + image.naturalHeight; })))()")
[ "$sizes" = '{"value":["32x24","17x40"]}' ] || fail "the program's web view decodes the photos as $sizes"
pass "an inquiry with two PNG photos is filed; the photos come back byte for byte and decode as 32x24 and 17x40"

# The settings panel's Support category lists it.
page_eval '(() => { document.querySelector("[data-control-bar] button[aria-label=\"Overlay settings\"]").click(); return true; })()' >/dev/null
wait_until "[ \"\$(page_eval '!!document.querySelector(\"[data-settings-category=support]\")')\" = '{\"value\":true}' ]" 20 ||
  fail "the settings panel did not open"
page_eval '(() => { document.querySelector("[data-settings-category=support]").click(); return true; })()' >/dev/null
wait_until "page_eval '[...document.querySelectorAll(\"[data-support-row-title]\")].map((e) => e.textContent).join(\"|\")' | grep -q 'The mic stops'" 30 ||
  fail "the Support category does not list the inquiry: $(page_eval 'document.querySelector("[data-support-panel]")?.textContent')"
page_eval '(() => { document.querySelector("[data-settings-panel] button[data-settings-close], [data-settings-panel] [aria-label=Close]")?.click(); return true; })()' >/dev/null
pass "the settings panel's Support category lists the inquiry"

# The dot follows the count within one poll (60 s, and a margin for a loaded machine).
dot_becomes() {
  local want=$1 since deadline=$((SECONDS + 90))
  since=$(polls)
  while ((SECONDS < deadline)); do
    [ "$(dot)" = "{\"value\":\"$want\"}" ] && [ "$(polls)" -gt "$since" ] && return 0
    sleep 1
  done
  return 1
}
curl -sf -X POST "$REST_STANDIN/api/support/$ID/comments" -H "$ADMIN_AUTH" -H 'Content-Type: application/json' \
  -d '{"body":"Please update the driver","imagePaths":[]}' >/dev/null || fail "the administrator's reply was not taken"
[ "$(curl -sf "$REST_STANDIN/api/support/unread-count" -H "$USER_AUTH" | json 'd["data"]["count"]')" = 1 ] ||
  fail "the stand-in does not count the reply as unread"
dot_becomes dot || fail "the red dot did not show within one poll: $(dot); polls: $(polls)"
pass "the page asks again within one poll after the administrator's reply, and the red dot shows"

curl -sf "$REST_STANDIN/api/support/$ID" -H "$USER_AUTH" | json 'd["data"]["comments"][0]["is_admin_reply"]' | grep -qx True ||
  fail "the author's reading shows no staff reply"
dot_becomes none || fail "the red dot stayed after the reply was read: $(dot)"
pass "after the author read the reply the page asks again within one poll, and the dot is off"
