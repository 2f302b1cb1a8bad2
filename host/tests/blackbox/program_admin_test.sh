#!/usr/bin/env bash
# needs: gui
# needs: standins
# The real program's administration page under Xvfb, signed in as an administrator of the REST
# stand-in's organisation: the page lists the affiliation's accounts without the administrator's
# own, an approval reaches the service, the credit prompt and its alert are the web engine's own
# dialogs (answered with the keyboard, as a person would), and a plain user who reaches "/admin"
# is sent to "/" without one administrative call.
source "$(dirname "$0")/lib.sh"

export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
start_keyring
# The stand-in's organisation answers "/api/auth" for its own accounts' tokens: nothing scripted.
start_standins
start_xvfb
start_window_manager
start_program
wait_for_page || fail "the page did not load"

# The value of account $1's field $2 in the REST stand-in's organisation.
account_field() {
  curl -sf "$REST_STANDIN/__control/admin" |
    python3 -c 'import json, sys; u = [u for u in json.load(sys.stdin)["users"] if u["id"] == int(sys.argv[1])][0]; print(json.dumps(u[sys.argv[2]]))' "$1" "$2"
}

sign_in_program admin-standin-2 unused-refresh /admin
got=$(page_eval '(async () => {
    for (let i = 0; i < 150 && document.querySelectorAll("[data-user-row]").length < 3; i++) await new Promise((r) => setTimeout(r, 200));
    return [location.pathname, [...document.querySelectorAll("[data-user-row]")].map((r) => r.dataset.userRow),
      document.querySelector("[data-own-account]")?.textContent.includes("org.admin@example.test") ?? false];
  })()' 40)
[ "$got" = '{"value":["/admin",["approved.user@example.test","pending.user@example.test","used.up@example.test"],true]}' ] ||
  fail "the administrator's page: $got"
pass "an administrator sees the affiliation's accounts, the own one apart"

check "approving a pending user" \
  'document.querySelector("[data-user-row=\"pending.user@example.test\"] [data-action=\"approve\"]").click(), true' '{"value":true}'
wait_until '[ "$(account_field 4 is_approved)" = true ]' 20 || fail "the service did not keep the approval"
got=$(page_eval '(async () => {
    const badge = () => document.querySelector("[data-user-row=\"pending.user@example.test\"] [data-status-badge]")?.textContent;
    for (let i = 0; i < 100 && badge() !== "승인됨"; i++) await new Promise((r) => setTimeout(r, 200));
    return badge();
  })()' 30)
[ "$got" = '{"value":"승인됨"}' ] || fail "after the approval the row shows $got"
pass "the approval reaches the service and the list shows it"

# The web engine's dialogs are windows of the program of their own: the prompt takes the number
# typed, the alert after it closes with Return. The click is deferred so that the evaluation
# returns before the prompt holds the page.
shown_windows() { xdotool search --onlyvisible --name . 2>/dev/null | sort; }
# A visible window that was not there before (the list in $1), once there is one.
new_window() { comm -13 <(echo "$1") <(shown_windows) | head -1 | grep .; }
answer_dialog() {
  local name=$1 keys=$2 before=$3 box
  wait_until "new_window '$before'" 20 || fail "no $name appeared; windows: $(shown_windows | tr '\n' ' ')"
  box=$(new_window "$before")
  timeout 10 xdotool windowactivate --sync "$box" >/dev/null 2>&1 || timeout 10 xdotool windowfocus --sync "$box"
  # shellcheck disable=SC2086
  xdotool key --delay 100 $keys
  wait_until "! shown_windows | grep -qx '$box'" 10 || fail "the $name stayed open"
}
before=$(shown_windows)
page_eval 'setTimeout(() => document.querySelector("[data-user-row=\"pending.user@example.test\"] [data-action=\"add-credits\"]").click(), 0); true' >/dev/null
answer_dialog prompt '2 5 Return' "$before"
# The credits arrive before the alert that confirms them.
wait_until '[ "$(account_field 4 total_credits)" = 25 ]' 20 || fail "credits kept by the service: $(account_field 4 total_credits)"
answer_dialog alert Return "$before"
got=$(page_eval '(async () => {
    const cell = () => document.querySelector("[data-user-row=\"pending.user@example.test\"] [data-cell=\"credits\"]")?.textContent;
    for (let i = 0; i < 100 && cell() !== "0/25"; i++) await new Promise((r) => setTimeout(r, 200));
    return cell();
  })()' 30)
[ "$got" = '{"value":"0/25"}' ] || fail "after adding credits the row shows $got"
pass "25 credits typed into the prompt reach the service and the list"

requests_before=$(curl -sf "$REST_STANDIN/__control/requests" | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')
sign_in_program admin-standin-3 unused-refresh /admin
got=$(page_eval '(async () => {
    for (let i = 0; i < 150 && location.pathname !== "/"; i++) await new Promise((r) => setTimeout(r, 100));
    return location.pathname;
  })()' 30)
[ "$got" = '{"value":"/"}' ] || fail "a plain user on \"/admin\" ends on $got"
admin_calls=$(curl -sf "$REST_STANDIN/__control/requests" |
  python3 -c 'import json, sys; print(sum(r["path"].startswith("/api/admin") for r in json.load(sys.stdin)[int(sys.argv[1]):]))' "$requests_before")
[ "$admin_calls" = 0 ] || fail "a plain user's visit made $admin_calls administrative calls"
pass "a plain user who reaches \"/admin\" is sent to \"/\""
