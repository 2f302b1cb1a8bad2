#!/usr/bin/env bash
# needs: gui
# needs: standins
# Summaries in the desktop overlay of the program built against the stand-ins: it has no summary
# tab, but the session component loads the account's templates once, and the open document's
# saved summaries whenever the document number is set or changes while no summary is shown, all
# with the user's bearer token.
source "$(dirname "$0")/lib.sh"
start_signed_in_services
curl -sf -X POST "$REST_STANDIN/__control/summaries" -H 'Content-Type: application/json' -d '{
    "templates": [{"id": "template-1", "name": "Minutes", "prompt_template": "Write minutes", "is_default": false, "created_at": ""}],
    "results": {"5": [{"template_id": "template-1", "summary_text": "- kept"}]}
  }' || fail "the REST stand-in took no summaries"
start_xvfb
start_program
wait_for_page || fail "the page did not load"
sign_in_program summary-access summary-refresh "/r?doc_num=2"

# The signed-in calls to a REST path (its query kept), one "METHOD target" line each.
signed_calls() {
  curl -sf "$REST_STANDIN/__control/requests" | node -e '
    const log = JSON.parse(require("fs").readFileSync(0, "utf8"));
    for (const r of log) {
      if (r.preflight || r.path !== process.argv[1]) continue;
      console.log(r.method + " " + r.url + (r.headers.authorization === "Bearer summary-access" ? "" : " (" + (r.headers.authorization ?? "no token") + ")"));
    }' "$1"
}

wait_until '[ -n "$(signed_calls /api/summary-results)" ]' 40 ||
  fail "the saved summaries of document 2 were not asked for; log: $(grep -F '[Summary' "$WORK/vemora.log" | tail -5)"
[ "$(signed_calls /api/summary-results)" = "GET /api/summary-results?doc_num=2" ] || fail "saved summaries: $(signed_calls /api/summary-results)"
[ "$(signed_calls /api/summary-templates)" = "GET /api/summary-templates" ] || fail "templates: $(signed_calls /api/summary-templates)"
check "the overlay has no summary tab" \
  '[document.querySelectorAll("[data-record-button]").length, document.querySelectorAll("[data-summary-tab-bar], [role=tab]").length]' \
  '{"value":[1,0]}'
pass "on document 2 the overlay asks for its saved summaries and the templates, with the user's token"

# Document 2 has none, so nothing shows: the move to document 5 asks again; the page's templates
# are not loaded a second time.
got=$(page_eval 'history.pushState(null, "", "/r?doc_num=5"), location.search')
[ "$got" = '{"value":"?doc_num=5"}' ] || fail "moving to document 5: $got"
wait_until '[ "$(signed_calls /api/summary-results | wc -l)" -ge 2 ]' 20 ||
  fail "the move to document 5 did not ask for its summaries: $(signed_calls /api/summary-results)"
[ "$(signed_calls /api/summary-results)" = "GET /api/summary-results?doc_num=2
GET /api/summary-results?doc_num=5" ] || fail "saved summaries after the move: $(signed_calls /api/summary-results)"
[ "$(signed_calls /api/summary-templates | wc -l)" -eq 1 ] || fail "templates loaded again: $(signed_calls /api/summary-templates)"
! grep -qF '[Summary] Failed to fetch saved result:' "$WORK/vemora.log" || fail "$(grep -F '[Summary]' "$WORK/vemora.log")"
pass "a move to document 5 asks for its saved summaries, and the templates stay loaded once"
