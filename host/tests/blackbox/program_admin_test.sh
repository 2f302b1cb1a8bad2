#!/usr/bin/env bash
# needs: gui
# needs: standins
# The real program's administration page under Xvfb, signed in as an administrator of the REST
# stand-in's organisation: the page lists the affiliation's accounts without the administrator's
# own, an approval reaches the service, the credit prompt and its alert are the web engine's own
# dialogs (answered with the keyboard, as a person would), the CSV export lands in the user's
# Downloads folder as a private file that Python's csv module reads back as the service's accounts,
# a second export takes a free name and leaves every existing file and link alone, and a plain
# user who reaches "/admin" is sent to "/" without one administrative call.
source "$(dirname "$0")/lib.sh"

export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" XDG_CONFIG_HOME="$WORK/home/.config"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
# The Downloads folder is the one the user's user-dirs.dirs names.
DOWNLOADS="$HOME/Saved files"
mkdir -p "$DOWNLOADS" "$XDG_CONFIG_HOME"
echo 'XDG_DOWNLOAD_DIR="$HOME/Saved files"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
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

# The export's alert comes after the page handed the file to the download; the file is complete
# once the program logs it as saved.
export_csv() {
  local before count
  count=$(grep -c '^\[download\] ' "$WORK/vemora.log" || true)
  before=$(shown_windows)
  page_eval 'setTimeout(() => document.querySelector("[data-admin-export]").click(), 0); true' >/dev/null
  answer_dialog alert Return "$before"
  wait_until "[ \$(grep -c '^\[download\] ' '$WORK/vemora.log') -gt $count ]" 30 ||
    fail "no download was logged; the log: $(tail -n 20 "$WORK/vemora.log")"
  grep '^\[download\] ' "$WORK/vemora.log" | tail -n 1
}
# Checks the exported file $1 against the service's accounts of the administrator's affiliation,
# the administrator's own left out, in the service's order.
check_export() {
  curl -sf "$REST_STANDIN/__control/admin" | python3 -c '
import csv, io, json, os, stat, sys
path = sys.argv[1]
mode = stat.S_IMODE(os.lstat(path).st_mode)
assert stat.S_ISREG(os.lstat(path).st_mode), "not a regular file"
assert mode & 0o077 == 0, "mode %o lets others read it" % mode
raw = open(path, "rb").read()
assert raw.startswith(b"\xef\xbb\xbf"), "no byte-order mark"
rows = list(csv.reader(io.StringIO(raw[3:].decode("utf-8"), newline="")))
assert rows[0] == ["이름", "이메일", "소속", "역할", "승인상태", "전체크레딧", "사용크레딧", "잔여크레딧", "가입일"], rows[0]
users = [u for u in json.load(sys.stdin)["users"] if u["affiliation"] == "서울대학교" and u["email"] != "org.admin@example.test"]
expected = [[u["nickname"], u["email"], u["affiliation"], u["role"], "승인됨" if u["is_approved"] else "대기중",
             str(u["total_credits"]), str(u["used_credits"]), str(u["total_credits"] - u["used_credits"])] for u in users]
assert [r[:8] for r in rows[1:]] == expected, (rows[1:], expected)
assert all("2026" in r[8] for r in rows[1:]), "sign-up times: %r" % [r[8] for r in rows[1:]]
' "$1"
}

line=$(export_csv)
first_name=${line#\[download\] saved }
[[ "$line" =~ ^\[download\]\ saved\ users_export_[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}-[0-9]{2}-[0-9]{2}\.csv$ ]] ||
  fail "the first export: $line"
first="$DOWNLOADS/$first_name"
check_export "$first" || fail "the exported file $first_name"
pass "the CSV export is saved in the Downloads folder, private, with the service's accounts"

# Every name the second export can take in the next two minutes is already a link to a file of
# someone else's: the export must take the next numbered name, following and replacing none.
echo "not yours" >"$WORK/sentinel"
first_sum=$(sha256sum <"$first")
now=$(date -u +%s)
for ((t = now; t <= now + 120; t++)); do
  planted="$DOWNLOADS/users_export_$(date -u -d "@$t" +%Y-%m-%dT%H-%M-%S).csv"
  [ -e "$planted" ] || ln -s "$WORK/sentinel" "$planted"
done
line=$(export_csv)
second_name=${line#\[download\] saved }
[[ "$line" =~ ^\[download\]\ saved\ users_export_[0-9T-]{19}\ \(1\)\.csv$ ]] || fail "the second export: $line"
check_export "$DOWNLOADS/$second_name" || fail "the exported file $second_name"
[ "$(cat "$WORK/sentinel")" = "not yours" ] || fail "a planted link was followed"
[ "$(sha256sum <"$first")" = "$first_sum" ] || fail "the second export changed the first file"
[ -L "$DOWNLOADS/${second_name% (1).csv}.csv" ] || [ "$DOWNLOADS/${second_name% (1).csv}.csv" = "$first" ] ||
  fail "the taken name of the second export was replaced"
pass "a second export takes a new name and leaves the first file and every planted link alone"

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
