#!/usr/bin/env bash
# needs: gui
# needs: standins
# The control bar's document history in the real program against the REST stand-in: the
# pop-over lists the account's documents newest first; choosing one reopens it with its
# captions; a typed title reaches the stand-in and shows in the list once the list reloads;
# deleting asks first, removes the row and the stand-in's document, and deleting the open one
# returns to "/"; the new-document button leaves for an empty document.
source "$(dirname "$0")/lib.sh"
start_signed_in_services
curl -sf -X POST "$REST_STANDIN/__control/account" -H 'Content-Type: application/json' -d '{"documents":[
  {"doc_num":1,"doc_name":"Oldest talk","timestamp":"2026-01-05T09:00:00.000Z"},
  {"doc_num":3,"doc_name":"Newest talk","timestamp":"2026-01-07T09:00:00.000Z"},
  {"doc_num":2,"doc_name":"Middle talk","timestamp":"2026-01-06T09:00:00.000Z"}]}' || fail "the REST stand-in took no account"
row() { printf '{"role":"user","text":"%s","timestamp":"00 : 0%s","contentIndex":%s,"source":"mic"}' "$1" "$2" "$3"; }
script_rest GET "/api/log/doc/log?docNum=2" "[{\"status\":200,\"body\":{\"status\":\"success\",\"data\":[{\"log_data\":{
  \"transcription\":[$(row 'First words' 1 0),$(row 'Second words' 5 1)],
  \"interpretation\":[$(row '첫 말' 1 0),$(row '두 번째 말' 5 1)],
  \"elapsedTime\":9,\"selectedLang\":\"한국어\",\"inputLang\":\"English\"}}]}}]"

start_xvfb
start_program
wait_for_page || fail "the page did not load"
sign_in_program history-access history-refresh "/r?doc_num=3"

CAPTIONS='(() => [...document.querySelectorAll("[data-caption-index]")].map((c) =>
  (c.querySelector("[data-transcript]")?.textContent ?? "") + " | " + (c.querySelector("[data-interpretation]")?.textContent ?? "")))()'
ROWS='(() => [...document.querySelectorAll("[data-doc-row]")].map((r) => r.dataset.docRow + " " + r.querySelector("[data-doc-title]").textContent))()'
json_list() { python3 -c 'import json, sys; print(json.dumps({"value": sys.argv[1:]}, ensure_ascii=False, separators=(",", ":")))' "$@"; }
is() { [ "$(page_eval "$1")" = "$2" ]; }
open_history() {
  wait_until "is \"!!document.querySelector('[data-doc-list-button]')\" '{\"value\":true}'" 30 || fail "no history button: $(tail -5 "$WORK/vemora.log")"
  page_eval "document.querySelector('[data-doc-row]') || document.querySelector('[data-doc-list-button]').click(), 'ok'" >/dev/null
}
route_is() { is "location.pathname + location.search" "{\"value\":\"$1\"}"; }
account_names() {
  curl -sf "$REST_STANDIN/__control/account" | node -e '
    const docs = JSON.parse(require("fs").readFileSync(0, "utf8")).documents;
    console.log(docs.map((d) => d.doc_num + " " + d.doc_name).sort().join(", "));'
}

open_history
wait_until "is '$ROWS' '$(json_list '3 Newest talk' '2 Middle talk' '1 Oldest talk')'" 30 || fail "the history rows: $(page_eval "$ROWS")"
row_time=$(page_eval "document.querySelector('[data-doc-row=\"2\"] button span:nth-child(2)').textContent")
echo "$row_time" | grep -Eq '^\{"value":"2026-01-0[56] [0-9]{2}:[0-9]{2}"\}$' || fail "the row's creation time: $row_time"
pass "the history pop-over lists the documents newest first"

page_eval "document.querySelector('[data-doc-row=\"2\"] button').click(), 'ok'" >/dev/null
wait_until "route_is '/r?doc_num=2'" 20 || fail "choosing a row did not open it: $(page_eval 'location.href')"
wait_until "is '$CAPTIONS' '$(json_list 'First words | 첫 말' 'Second words | 두 번째 말')'" 30 || fail "the reopened captions: $(page_eval "$CAPTIONS")"
check "the pop-over closed" "document.querySelectorAll('[data-doc-row]').length" '{"value":0}'
wait_until "is \"document.querySelector('[data-title-field]').value\" '{\"value\":\"Middle talk\"}'" 20 ||
  fail "the title field: $(page_eval "document.querySelector('[data-title-field]')?.value"); list requests: $(curl -sf "$REST_STANDIN/__control/requests" | grep -o '"path":"/api/log/doc"' | wc -l); $(grep -i 'doclist' "$WORK/vemora.log" | tail -3)"
pass "choosing a document reopens it with its captions and its title"

page_eval "(() => {
  const field = document.querySelector('[data-title-field]');
  field.focus();
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, 'Renamed talk');
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
  return 'ok';
})()" >/dev/null
wait_until "[ \"\$(account_names)\" = '1 Oldest talk, 2 Renamed talk, 3 Newest talk' ]" 20 || fail "the stand-in's names: $(account_names)"
pass "the typed title is saved in the REST stand-in"
open_history
click_shown '[data-doc-row="1"] button'
wait_until "route_is '/r?doc_num=1'" 20 || fail "the first document did not open: $(page_eval 'location.href')"
open_history
wait_until "is '$ROWS' '$(json_list '3 Newest talk' '2 Renamed talk' '1 Oldest talk')'" 20 || fail "the rows after the rename: $(page_eval "$ROWS")"
pass "the list shows the new title once another document opened"

click_shown '[data-doc-row="3"] [data-doc-delete]'
wait_until "is \"document.querySelector('[role=dialog]')?.textContent ?? null\" '{\"value\":\"Delete this record?This record will be permanently deleted and cannot be restored.CancelDelete\"}'" 10 ||
  fail "the delete confirmation: $(page_eval "document.querySelector('[role=dialog]')?.textContent ?? null")"
[ "$(account_names)" = '1 Oldest talk, 2 Renamed talk, 3 Newest talk' ] || fail "deleted before confirming: $(account_names)"
page_eval "document.querySelector('[data-confirm-delete]').click(), 'ok'" >/dev/null
wait_until "is '$ROWS' '$(json_list '2 Renamed talk' '1 Oldest talk')'" 20 || fail "the rows after deleting: $(page_eval "$ROWS")"
[ "$(account_names)" = '1 Oldest talk, 2 Renamed talk' ] || fail "the stand-in after deleting: $(account_names)"
check "deleting another document stays on the open one" "location.pathname + location.search" '{"value":"/r?doc_num=1"}'
pass "deleting asks first, then removes the row and the document"

click_shown '[data-doc-row="1"] [data-doc-delete]'
wait_until "is \"!!document.querySelector('[data-confirm-delete]')\" '{\"value\":true}'" 10 || fail "no confirmation for the open document"
page_eval "document.querySelector('[data-confirm-delete]').click(), 'ok'" >/dev/null
wait_until "route_is '/'" 20 || fail "deleting the open document stayed: $(page_eval 'location.href')"
[ "$(account_names)" = '2 Renamed talk' ] || fail "the stand-in after deleting the open one: $(account_names)"
pass "deleting the open document returns to /"

open_history
click_shown '[data-doc-row="2"] button'
wait_until "is '$CAPTIONS' '$(json_list 'First words | 첫 말' 'Second words | 두 번째 말')'" 30 || fail "document 2 did not reopen: $(page_eval "$CAPTIONS")"
click_shown '[data-new-doc]'
wait_until "is \"document.querySelector('[role=dialog]')?.textContent ?? null\" '{\"value\":\"Open a new document?This closes the current document and switches to a new one.CancelNew document\"}'" 10 ||
  fail "the new-document confirmation: $(page_eval "document.querySelector('[role=dialog]')?.textContent ?? null")"
page_eval "document.querySelector('[data-confirm-new-doc]').click(), 'ok'" >/dev/null
wait_until "route_is '/'" 20 || fail "the new document did not open: $(page_eval 'location.href')"
wait_until "is '$CAPTIONS' '{\"value\":[]}'" 20 || fail "the new document shows captions: $(page_eval "$CAPTIONS")"
check "the new document has no title" "document.querySelector('[data-title-field]').value" '{"value":""}'
check "not recording" "document.querySelector('[data-record-button]')?.textContent" '{"value":"Start"}'
pass "the new-document button starts an empty document"
