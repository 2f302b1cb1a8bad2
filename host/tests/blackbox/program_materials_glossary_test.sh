#!/usr/bin/env bash
# needs: gui
# needs: standins
# Reference materials in the program built against the stand-ins: the page sends a text file to
# the storage URL the REST stand-in hands out (a real PUT from the web view's origin), the
# material walks through its stages to "ready" with the file's lines as its terms; with it
# selected the way the lists store a selection, the next recording's subscribe calls carry those
# terms. A glossary edit and a selection change made while recording apply from the next start;
# a selected material still processing adds nothing; the terms follow the list order (newest
# first), each once.
source "$(dirname "$0")/lib.sh"
start_signed_in_services
MEDIA=$(sed -n 's/^NEXT_PUBLIC_WRTC_DEFAULT_URL=//p' "$TESTS/../../web/e2e/standins/program.env")
start_pulse
start_xvfb
EXTRA_CHROMIUM_FLAGS="--allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns" start_program
wait_for_page || fail "the page did not load"
sign_in_program mat-access mat-refresh /r
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button on /r: $(tail -5 "$WORK/vemora.log")"

materials_control() {
  curl -sf -X POST "$REST_STANDIN/__control/materials" -H 'Content-Type: application/json' -d "$1" >/dev/null ||
    fail "the REST stand-in took no materials control $1"
}

# Uploads a file ($1 name, $2 text) from the page as the upload view does; prints the material id.
upload_from_page() {
  page_eval "(async () => {
    const api = '$REST_STANDIN', auth = { Authorization: 'Bearer mat-access', 'Content-Type': 'application/json' };
    const file = new File([$(python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$2")], '$1');
    const target = await (await fetch(api + '/api/materials/upload-url', { method: 'POST', headers: auth, body: JSON.stringify({ filename: file.name }) })).json();
    const put = await fetch(target.upload_url, { method: 'PUT', headers: { 'Content-Type': 'application/octet-stream' }, body: file });
    if (!put.ok) return 'storage: ' + put.status;
    const convert = await fetch(api + '/api/materials/convert', { method: 'POST', headers: auth,
      body: JSON.stringify({ storage_path: target.storage_path, filename: file.name, material_id: target.material_id, file_size: file.size }) });
    return convert.ok ? target.material_id : 'convert: ' + convert.status;
  })()" 30
}
# The record of material $1 as the REST stand-in lists it: "status terms-json".
material_state() {
  curl -sf "$REST_STANDIN/api/materials" | node -e '
    const m = JSON.parse(require("fs").readFileSync(0, "utf8")).data.find((r) => String(r.id) === process.argv[1]);
    console.log(m ? m.status + " " + JSON.stringify(m.glossary) : "missing");' "$1"
}
stages_of() {
  local seen="" state
  for _ in $(seq 1 100); do
    state=$(material_state "$1" | cut -d' ' -f1)
    [ "${seen##* }" = "$state" ] || seen="$seen $state"
    [ "$state" = ready ] || [ "$state" = error ] && break
    sleep 0.2
  done
  echo "${seen# }"
}

materials_control '{"stageMs": 2000}'
[ "$(upload_from_page terms.pdf $'Kubernetes\nmRNA vaccine\n')" = '{"value":1}' ] || fail "the first upload"
got=$(stages_of 1)
[ "$got" = "converting extracting ready" ] || fail "the stages of material 1: $got"
[ "$(material_state 1)" = 'ready ["Kubernetes","mRNA vaccine"]' ] || fail "material 1: $(material_state 1)"
pass "a file sent from the page becomes a ready material through its stages, with its lines as terms"

materials_control '{"stageMs": 100}'
[ "$(upload_from_page more.pdf $'Transformer\nKubernetes\n')" = '{"value":2}' ] || fail "the second upload"
wait_until '[ "$(material_state 2 | cut -d" " -f1)" = ready ]' 20 || fail "material 2: $(material_state 2)"
materials_control '{"stageMs": 100000000}'
[ "$(upload_from_page slow.pdf 'Never sent')" = '{"value":3}' ] || fail "the third upload"

# The selection as the lists keep it: the stored id list and its announcement.
select_materials() {
  page_eval "localStorage.setItem('lc_selected_materials', JSON.stringify($1)), window.dispatchEvent(new Event('material-selection-update')), true" |
    grep -qx '{"value":true}' || fail "selecting $1"
}
# The glossary of each subscribe call of the media-server stand-in, one line per call.
subscribe_glossaries() {
  curl -sf "$MEDIA/__control/requests" | node -e '
    const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
    for (const r of log) if (r.route === "subscribe" && !r.preflight) console.log(JSON.stringify(r.json.glossaryTerms ?? null));'
}
press() { page_eval "document.querySelector('[data-record-button]').click()" >/dev/null; }

select_materials '[1, 3]'
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "no Start button: $(tail -5 "$WORK/vemora.log")"
press
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the first recording did not start: $(tail -5 "$WORK/vemora.log")"
wait_until '[ "$(subscribe_glossaries | wc -l)" -ge 2 ]' 20 || fail "subscribe calls: $(subscribe_glossaries)"
got=$(subscribe_glossaries | sort -u)
[ "$got" = '["Kubernetes","mRNA vaccine"]' ] || fail "the first recording's glossary: $got"
pass "the selected ready material's terms reach both subscribe calls; the one still processing adds none"

# While recording: the glossary edit (as the editor saves it) and a second material selected.
got=$(curl -sf -o /dev/null -w '%{http_code}' -X PATCH "$REST_STANDIN/api/materials/1/glossary" -H 'Authorization: Bearer mat-access' \
  -d '{"glossary":["Kubernetes","mRNA vaccines"]}')
[ "$got" = 200 ] || fail "the glossary save: $got"
select_materials '[1, 3, 2]'
[ "$(subscribe_glossaries | sort -u)" = '["Kubernetes","mRNA vaccine"]' ] || fail "the running recording changed: $(subscribe_glossaries)"
press
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "the first recording did not stop"
press
[ "$(button_becomes Stop)" = '{"value":"Stop"}' ] || fail "the second recording did not start"
wait_until '[ "$(subscribe_glossaries | wc -l)" -ge 4 ]' 20 || fail "subscribe calls: $(subscribe_glossaries)"
got=$(subscribe_glossaries | tail -n +3 | sort -u)
[ "$got" = '["Transformer","Kubernetes","mRNA vaccines"]' ] || fail "the second recording's glossary: $got"
pass "the edit and the selection made while recording shape the next recording's glossary, each term once"

press
[ "$(button_becomes Start)" = '{"value":"Start"}' ] || fail "the second recording did not stop"
